// A local draft archived or trashed from a list is deleted here, with its attachments kept in
// memory so that Z can bring both back.

import type { Draft } from "../../engine";
import { saveDraftAttachments, storedDraftAttachments } from "../stores/draftAttachments";
import { draftRepo } from "../stores/drafts";
import type { SerializedAttachment } from "../types";
import { DRAFT_THREAD_PREFIX } from "./context";

export interface DeletedDraft {
  draft: Draft;
  attachments: SerializedAttachment[];
}

export const draftIdOf = (threadId: string) => threadId.slice(DRAFT_THREAD_PREFIX.length);

/** Deletes the draft behind a local-draft thread; nothing when it is already gone. */
export async function deleteLocalDraft(threadId: string): Promise<DeletedDraft | null> {
  const draft = draftRepo.get(draftIdOf(threadId));
  if (!draft) return null;
  const attachments = await storedDraftAttachments(draft.id).catch(() => []);
  draftRepo.remove(draft.id);
  return { draft, attachments };
}

export async function restoreLocalDraft({ draft, attachments }: DeletedDraft): Promise<void> {
  draftRepo.upsert(draft);
  if (attachments.length > 0) await saveDraftAttachments(draft.id, attachments);
}
