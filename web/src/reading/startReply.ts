// Starting a reply, reply-all or forward on one message: the inline composer of the reply dock
// opens for this thread with that message as its anchor.

import { type ComposeMode, useComposerStore } from "../compose";
import { call } from "../engine";
import type { Message } from "../mail";

export function startReply(threadId: string, mode: ComposeMode, message?: Message): void {
  useComposerStore.getState().openInline({
    threadId,
    mode,
    ...(message ? { anchorMessageId: message.id } : {}),
    ...(mode === "forward" && message
      ? { initialSubject: call("reading.forwardSubject", { subject: message.subject }) }
      : {}),
  });
}

/** A reply that starts with a chosen text (an instant-reply suggestion). */
export function startReplyWith(threadId: string, body: string): void {
  useComposerStore.getState().openInline({ threadId, mode: "reply", initialBody: body });
}
