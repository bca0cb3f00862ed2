// Closing the compose dialog keeps what was written as a draft: one draft per dialog (the id is
// fixed at the first save), its files in the draft database, nothing saved for an empty dialog.

import { call, type SerializedAttachment } from "../../engine";
import { t } from "../../i18n";
import { draftRepo, saveDraftAttachments } from "../../mail";
import { appQueryClient } from "../../storage/queryCache/queryClient";
import { toasts } from "../../toast/ToastStore";
import type { ComposeAttachment } from "../types";
import { activeAccountId } from "./context";
import { metadata, serialize } from "./prepare";

export interface ModalDraftInput {
  /** The edited draft, or the one saved earlier in this dialog. */
  draftId?: string;
  replyTo?: string;
  toText: string;
  ccText: string;
  subject: string;
  body: string;
  attachments: ComposeAttachment[];
}

const SAVED_MS = 2200;

/** Saves the dialog's content; answers the draft id, or null when there was nothing to keep. */
export async function saveModalDraft(input: ModalDraftInput): Promise<string | null> {
  const id = input.draftId ?? globalThis.crypto.randomUUID();
  const draft = call("send.modalDraft", {
    id,
    accountId: activeAccountId(),
    ...(input.replyTo ? { inReplyToMailId: input.replyTo } : {}),
    toText: input.toText,
    ccText: input.ccText,
    subject: input.subject,
    body: input.body,
    attachments: input.attachments.map(metadata),
    savedAt: new Date().toISOString(),
  });
  if (draft === null) return null;
  try {
    const files: SerializedAttachment[] = [];
    for (const a of input.attachments) files.push(await serialize(a));
    await saveDraftAttachments(id, files);
  } catch (error) {
    // The text and the list of files are kept even when the bytes could not be.
    console.warn("[tarvel] bijlagen van concept niet bewaard", error);
  }
  draftRepo.upsert(draft);
  toasts.push({ message: t("send.savedToDrafts"), durationMs: SAVED_MS });
  void appQueryClient().invalidateQueries({ queryKey: ["threads"] });
  return id;
}
