// Keeping a composer's content as a local draft: when the dialog closes, and when the inline
// composer is collapsed with text in it (nothing typed is thrown away).

import type { QueryClient } from "@tanstack/react-query";

import { call, callBytes, type Draft, randomBase36, type SerializedAttachment } from "../engine";
import { draftRepo, saveDraftAttachments } from "../mail";
import { queryKey } from "../service/queryKeys";
import { accountsStore } from "../settings";
import type { ComposeAttachment } from "./types";

export interface DraftContent {
  to: string;
  cc: string;
  subject: string;
  body: string;
  attachments: readonly ComposeAttachment[];
  inReplyToMailId?: string | null;
}

export function hasContent(c: DraftContent): boolean {
  return (
    [c.to, c.cc, c.subject, c.body].some((field) => field.trim() !== "") || c.attachments.length > 0
  );
}

export function newDraftId(): string {
  return call("ids.make", { prefix: "draft", ms: Date.now(), random: randomBase36(6) });
}

async function serialize(a: ComposeAttachment): Promise<SerializedAttachment | null> {
  const fields = {
    filename: a.filename,
    mimeType: a.mimeType,
    ...(a.isInline ? { isInline: true } : {}),
    ...(a.isInline && a.contentId ? { contentId: a.contentId } : {}),
  };
  if (a.dataUrl) {
    const comma = a.dataUrl.indexOf(",");
    return { ...fields, contentBase64: comma < 0 ? "" : a.dataUrl.slice(comma + 1) };
  }
  if (!a.objectUrl) return null;
  const response = await fetch(a.objectUrl);
  const bytes = new Uint8Array(await response.arrayBuffer());
  return callBytes("mail.serializeAttachment", bytes, fields);
}

const people = (text: string) =>
  call("compose.parseRecipients", { text }).map((email) => ({ email }));

/** Saves the content under `draftId`; the attachments' bytes go to the draft database first. */
export async function saveDraft(
  content: DraftContent,
  draftId: string,
  client?: QueryClient,
  /** Fields of this program's own kept beside the draft's (a kept reply's thread). */
  extra: Record<string, unknown> = {},
): Promise<void> {
  try {
    const serialized: SerializedAttachment[] = [];
    for (const a of content.attachments) {
      const s = await serialize(a);
      if (s) serialized.push(s);
    }
    await saveDraftAttachments(draftId, serialized);
  } catch (error) {
    // The text is what matters most: it is kept with the attachments' names only.
    console.warn("[tarvel] bijlagen van concept niet bewaard", error);
  }
  const draft: Draft = {
    ...extra,
    id: draftId,
    accountId: accountsStore().getState().activeAccountId,
    inReplyToMailId: content.inReplyToMailId ?? null,
    to: people(content.to),
    cc: people(content.cc),
    bcc: [],
    subject: content.subject.trim() || "(geen onderwerp)",
    bodyHtml: "",
    bodyText: content.body,
    attachments: content.attachments.map(({ dataUrl: _d, objectUrl: _o, ...meta }) => meta),
    source: "user",
    aiMetadata: null,
    scheduledAt: null,
    lastSavedAt: call("time.format", { ms: Date.now() }),
    status: "editing",
  };
  draftRepo.upsert(draft);
  void client?.invalidateQueries({ queryKey: queryKey("threads") });
}
