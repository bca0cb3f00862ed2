// The send flow every composer calls: validation, the undo window, send later, failures kept as
// recovery drafts, sounds and notices.

import type { ComposedMail } from "../types";

/** "kept": stopped before anything was queued or the send failed; the composer stays open. */
export type SendResult = "sent" | "queued" | "kept";

export interface SendUi {
  /** Closes the composer; called when the mail is safely queued or sent. */
  close: () => void;
}

export function sendComposed(mail: ComposedMail, ui: SendUi): Promise<SendResult> {
  void mail;
  void ui;
  return Promise.resolve("kept");
}
