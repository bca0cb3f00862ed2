// Which composer is open: at most one inline composer (in the reading view) and one dialog.
// Undo send hands the mail back here to reopen the composer with everything in it.

import { create } from "zustand";

import type { ComposedMail, InlineComposeRequest, ModalComposeRequest } from "./types";

interface ComposerState {
  inline: InlineComposeRequest | null;
  modal: ModalComposeRequest | null;
  /** The inline composer shows the summary and the original mail above it. */
  mailPeek: boolean;
  /** The thread whose reply dock is on screen, if any. */
  dockThreadId: string | null;
  openInline: (request: InlineComposeRequest) => void;
  openModal: (request: ModalComposeRequest) => void;
  closeInline: () => void;
  closeModal: () => void;
  setMailPeek: (peek: boolean) => void;
  toggleMailPeek: () => void;
  /** Reopens the composer a mail came from, filled with it. */
  reopen: (mail: ComposedMail) => void;
}

export const useComposerStore = create<ComposerState>()((set) => ({
  inline: null,
  modal: null,
  mailPeek: false,
  dockThreadId: null,
  openInline: (request) => set({ inline: request }),
  openModal: (request) => set({ modal: request }),
  closeInline: () => set({ inline: null, mailPeek: false }),
  closeModal: () => set({ modal: null }),
  setMailPeek: (mailPeek) => set({ mailPeek }),
  toggleMailPeek: () => set((s) => ({ mailPeek: !s.mailPeek })),
  reopen: (mail) =>
    set(
      mail.composer === "inline" && mail.threadId && mail.mode !== "new"
        ? {
            inline: {
              threadId: mail.threadId,
              mode: mail.mode,
              // Recipients follow the message answered, so the same one anchors again.
              ...(mail.inReplyToMailId || mail.forwardSource
                ? { anchorMessageId: mail.inReplyToMailId ?? mail.forwardSource?.id }
                : {}),
              restore: mail,
            },
          }
        : { modal: { replyTo: mail.inReplyToMailId, restore: mail } },
    ),
}));

export function resetComposersForTest(): void {
  useComposerStore.setState({ inline: null, modal: null, mailPeek: false, dockThreadId: null });
}
