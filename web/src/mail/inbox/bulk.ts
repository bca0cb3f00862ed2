// Actions on the bulk selection: each row plays its leave animation, leaves the lists and is
// sent on its way, one after another with a short pause. Local drafts are deleted here.

import { call, inboxRules, type SpamNewsletterReport } from "../../engine";
import { mailKeys } from "../queries/keys";
import { ThreadService } from "../services";
import type { ThreadAction } from "./actions";
import { moveUndo } from "./actions";
import { isLocalDraft, type TriageContext } from "./context";
import { type DeletedDraft, deleteLocalDraft, restoreLocalDraft } from "./drafts";
import { inbox } from "./inboxStore";
import { removeFromLists } from "./lists";
import { listRefresh } from "./refresh";
import { liftHold } from "./removalHold";
import { runThreadAction } from "./runThreadAction";
import { showNotice } from "./toast";
import { activeAutoReminders } from "./undo";

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface BulkResult<T> {
  succeeded: string[];
  failed: string[];
  results: T[];
  /** Local drafts deleted on the way, for an undo. */
  drafts: DeletedDraft[];
}

/** Runs `operation` on each id in order; local drafts are deleted instead (archive, trash). */
export async function bulkRun<T>(
  ctx: TriageContext,
  ids: readonly string[],
  operation: (id: string) => Promise<T>,
  options: { deletesDrafts: boolean; onProgress?: (done: number, total: number) => void },
): Promise<BulkResult<T>> {
  const store = inbox();
  const refresh = listRefresh(ctx.client);
  const out: BulkResult<T> = { succeeded: [], failed: [], results: [], drafts: [] };
  for (const [index, id] of ids.entries()) {
    const draft = isLocalDraft(id);
    if (draft && !options.deletesDrafts) {
      store.removeFromSelection(id);
    } else {
      store.markRemovingThread(id);
      await pause(inboxRules.bulkMarkMs);
      removeFromLists(ctx.client, id);
      store.removeFromSelection(id);
      store.unmarkRemovingThread(id);
      if (draft) {
        liftHold([id]);
        const deleted = await deleteLocalDraft(id);
        if (deleted) out.drafts.push(deleted);
        out.succeeded.push(id);
      } else {
        try {
          out.results.push(await runThreadAction(refresh, id, () => operation(id)));
          out.succeeded.push(id);
        } catch {
          out.failed.push(id);
        }
      }
    }
    options.onProgress?.(index + 1, ids.length);
    if (index + 1 < ids.length) await pause(inboxRules.bulkGapMs);
  }
  if (out.succeeded.length > 0) refresh.extendAfterActivity();
  if (out.failed.length > 0 || out.drafts.length > 0) {
    void ctx.client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
    void ctx.client.invalidateQueries({ queryKey: mailKeys.threadAll() });
  }
  return out;
}

const OPERATIONS: Record<ThreadAction, (id: string) => Promise<unknown>> = {
  archive: (id: string) => ThreadService.archive(id),
  trash: (id: string) => ThreadService.trash(id),
  spam: (id: string) => ThreadService.spam(id),
  spamNewsletter: (id: string) => ThreadService.spamNewsletter(id),
};

const UNDO_WORDS: Partial<Record<ThreadAction, string>> = {
  archive: "mails gearchiveerd",
  trash: "mails verwijderd",
  spam: "mails als spam gemarkeerd",
};

/**
 * The bulk toolbar's action on the selection; the undo entry restores every thread it moved.
 * `byKey`: started from the keyboard, whose delete notice is shorter and never mentions a refresh.
 */
export async function bulkAction(
  ctx: TriageContext,
  action: ThreadAction,
  onProgress?: (done: number, total: number) => void,
  byKey = false,
): Promise<void> {
  const ids = [...inbox().selectedThreadIds];
  if (ids.length === 0) return;
  const open = ctx.selectedThreadId();
  if (open !== null && ids.includes(open)) ctx.selectThread(null);
  const reminders = ids.flatMap(activeAutoReminders);
  const fromFolder = ctx.folder;
  const result = await bulkRun(ctx, ids, OPERATIONS[action], {
    deletesDrafts: action === "archive" || action === "trash",
    ...(onProgress ? { onProgress } : {}),
  });
  inbox().clearSelection();
  const reports = result.results as Partial<SpamNewsletterReport>[];
  const ok = result.succeeded.length;
  const failed = result.failed.length;
  showNotice(
    byKey && action === "trash"
      ? call("list.bulkNotice", { action: "keyTrash", ok, failed })
      : call("inbox.notice", {
          kind: "bulk",
          operation: action,
          ok,
          failed,
          unsubscribed: reports.filter((r) => r?.unsubscribeOk === true).length,
          unsubscribeFailed: reports.filter(
            (r) => r?.unsubscribeAttempted === true && r.unsubscribeOk !== true,
          ).length,
        }),
  );
  const words = UNDO_WORDS[action];
  if (words === undefined || result.succeeded.length === 0) return;
  const moved = result.succeeded.filter((id) => !isLocalDraft(id));
  const entry = moveUndo(
    ctx,
    `bulk-${action}-${Date.now()}`,
    `${result.succeeded.length} ${words}`,
    moved,
    fromFolder,
    reminders,
  );
  inbox().pushUndo({
    ...entry,
    undo: async () => {
      for (const draft of result.drafts) await restoreLocalDraft(draft);
      await entry.undo();
    },
  });
}
