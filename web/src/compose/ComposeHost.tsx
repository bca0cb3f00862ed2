// Mounted once in the main window: the compose dialog when one is asked for, the "c" shortcut
// that asks for a new one, and the sources that keep the contacts current.

import "./composer.css";

import { useEffect } from "react";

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
