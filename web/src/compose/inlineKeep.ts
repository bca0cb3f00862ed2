// An inline reply put away (Escape, another thread or view, undo while elsewhere) is kept as a
// draft that remembers its thread, so opening that thread again brings the reply back as it was.

import type { QueryClient } from "@tanstack/react-query";

import type { Draft } from "../engine";
import { draftRepo, loadDraftAttachments } from "../mail";
import { useComposerStore } from "./composerStore";
import { type DraftContent, saveDraft } from "./draftSave";
import type { ComposedMail } from "./types";

/** What a kept reply holds beyond the draft: where it belongs and the composer's own fields. */
export interface InlineReply {
  threadId: string;
  composed: ComposedMail;
}

export type ReplyDraft = Draft & { inlineReply?: InlineReply };

/** The composer's content without bytes or the thread's messages (the thread has those). */
function slim(mail: ComposedMail): ComposedMail {
  const { forwardSource, ...rest } = mail;
  void forwardSource;
  return {
    ...rest,
    threadMessages: [],
    attachments: mail.attachments.map(({ dataUrl: _d, objectUrl: _o, ...meta }) => meta),
  };
}

function replyOf(mail: ComposedMail): InlineReply | null {
  return mail.threadId ? { threadId: mail.threadId, composed: slim(mail) } : null;
}

/** Saves a reply from an open composer, its files included. */
export async function keepInlineReply(
  mail: ComposedMail,
  content: DraftContent,
  draftId: string,
  client?: QueryClient,
): Promise<void> {
  const inlineReply = replyOf(mail);
  await saveDraft(content, draftId, client, inlineReply ? { inlineReply } : {});
}

/** A reply handed back by undo while its thread is not shown: its waiting draft becomes one. */
export function keepReplyFromDraft(draft: Draft, mail: ComposedMail): void {
  const { pendingSend, ...plain } = draft as Draft & { pendingSend?: unknown };
  void pendingSend;
  const inlineReply = replyOf(mail);
  const kept: ReplyDraft = {
    ...plain,
    status: "editing",
    scheduledAt: null,
    lastSavedAt: new Date().toISOString(),
    ...(inlineReply ? { inlineReply } : {}),
  };
  draftRepo.upsert(kept);
}

/** The reply kept for a thread, newest first; none when there is none. */
export function keptReplyFor(drafts: readonly Draft[], threadId: string): ReplyDraft | undefined {
  return (drafts as ReplyDraft[]).find(
    (d) => d.status === "editing" && d.inlineReply?.threadId === threadId,
  );
}

/** Opens the thread's inline composer with a kept reply, its files read back. */
export async function reopenKeptReply(draft: ReplyDraft): Promise<void> {
  const reply = draft.inlineReply;
  if (!reply) return;
  const files = await loadDraftAttachments(draft.id).catch(() => []);
  const { composed } = reply;
  if (composed.mode === "new") return;
  useComposerStore.getState().openInline({
    threadId: reply.threadId,
    mode: composed.mode,
    ...(composed.inReplyToMailId ? { anchorMessageId: composed.inReplyToMailId } : {}),
    restore: {
      ...composed,
      attachments: files.map((a) => ({ ...a, isInline: a.isInline ?? false })),
      draftId: draft.id,
    },
  });
}
