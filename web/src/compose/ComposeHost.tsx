// Mounted once in the main window: the compose dialog when one is asked for, the "c" shortcut
// that asks for a new one, and the sources that keep the contacts current.

import "./composer.css";

import { useEffect } from "react";

import { draftRepo } from "../mail";
import { registerActions } from "../shortcuts";
import { ComposeModal } from "./ComposeModal";
import { useComposerStore } from "./composerStore";
import type { ModalComposeRequest } from "./types";
import { useContactSources } from "./useContactSources";

/** Opens an empty compose dialog (the sidebar's button and the "c" key). */
export function openNewMail(): void {
  const store = useComposerStore.getState();
  if (!store.modal) store.openModal({});
}

/** Opens a local draft in the dialog; false when no such draft is stored. */
export function editDraft(draftId: string): boolean {
  const draft = draftRepo.get(draftId);
  if (!draft) return false;
  const join = (list: { email: string }[]) => list.map((p) => p.email).join(", ");
  useComposerStore.getState().openModal({
    to: join(draft.to),
    cc: join(draft.cc),
    subject: draft.subject,
    body: draft.bodyText,
    editingDraftId: draft.id,
    signatureOnSendOnly: true,
    ...(draft.inReplyToMailId ? { replyTo: draft.inReplyToMailId } : {}),
  });
  return true;
}

// Each request is a dialog of its own (its own fields and its own draft).
const dialogKeys = new WeakMap<ModalComposeRequest, number>();
let nextKey = 0;
function dialogKey(request: ModalComposeRequest): number {
  let key = dialogKeys.get(request);
  if (key === undefined) {
    key = nextKey++;
    dialogKeys.set(request, key);
  }
  return key;
}

export function ComposeHost() {
  const request = useComposerStore((s) => s.modal);
  useContactSources();
  useEffect(() => registerActions({ "mail.compose": () => openNewMail() }), []);
  return request ? <ComposeModal key={dialogKey(request)} request={request} /> : null;
}
