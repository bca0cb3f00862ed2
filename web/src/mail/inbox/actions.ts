// The thread actions as the user meets them: the row leaves at once, the next row is selected
// and loaded, the mailbox is asked in the background, and the action can be undone with Z.

import { call, type SpamNewsletterReport } from "../../engine";
import { prefetchThread } from "../queries/hooks";
import { accountScope, mailKeys } from "../queries/keys";
import { ThreadService } from "../services";
import { isInboxView, isLocalDraft, type TriageContext } from "./context";
import { deleteLocalDraft, restoreLocalDraft } from "./drafts";
import { inbox, type UndoEntry } from "./inboxStore";
import { cachedThread, removeFromLists } from "./lists";
import { listRefresh } from "./refresh";
import { liftHold } from "./removalHold";
import { runThreadAction } from "./runThreadAction";
import { showNotice } from "./toast";
import { activeAutoReminders, moveBack } from "./undo";

export type ThreadAction = "archive" | "trash" | "spam" | "spamNewsletter";

const OPERATIONS: Record<ThreadAction, (id: string) => Promise<unknown>> = {
  archive: (id: string) => ThreadService.archive(id),
  trash: (id: string) => ThreadService.trash(id),
  spam: (id: string) => ThreadService.spam(id),
  spamNewsletter: (id: string) => ThreadService.spamNewsletter(id),
};

export { isInboxView };

/**
 * Takes the thread off the lists and selects the row after it (else the one before); the next
 * thread is loaded ahead once the list has been drawn without the row.
 */
function leaveAndSelectNext(ctx: TriageContext, threadId: string): void {
  const next = call("inbox.nextThread", { ids: ctx.visibleIds(), current: threadId });
  removeFromLists(ctx.client, threadId);
  inbox().clearSelection();
  ctx.selectThread(next);
  if (next === null) return;
  const thread = cachedThread(ctx.client, next);
  const scope = accountScope();
  if (thread) setTimeout(() => prefetchThread(ctx.client, thread, scope), 0);
}

function subjectOf(ctx: TriageContext, threadId: string): { subject?: string } {
  const thread = cachedThread(ctx.client, threadId);
  return thread ? { subject: thread.subject } : {};
}

async function deleteDraftThread(ctx: TriageContext, threadId: string): Promise<void> {
  const { undoDescription } = call("inbox.actionTexts", {
    action: "trash",
    threadId,
    now: Date.now(),
    ...subjectOf(ctx, threadId),
  });
  leaveAndSelectNext(ctx, threadId);
  liftHold([threadId]);
  const deleted = await deleteLocalDraft(threadId);
  void ctx.client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
  showNotice(call("inbox.notice", { kind: "draftDeleted" }));
  if (!deleted) return;
  inbox().pushUndo({
    id: `draft-${threadId}-${Date.now()}`,
    description: undoDescription,
    performedAt: Date.now(),
    undo: async () => {
      await restoreLocalDraft(deleted);
      ctx.selectThread(threadId);
    },
  });
}

/**
 * Archive, trash, spam or report as advertising for one thread. Resolves when the action has
 * settled (its notices shown); never rejects.
 */
export async function performThreadAction(
  ctx: TriageContext,
  action: ThreadAction,
  threadId: string,
): Promise<void> {
  if (isLocalDraft(threadId)) {
    if (action === "archive" || action === "trash") await deleteDraftThread(ctx, threadId);
    return;
  }
  const texts = call("inbox.actionTexts", {
    action,
    threadId,
    now: Date.now(),
    ...subjectOf(ctx, threadId),
  });
  const fromFolder = ctx.folder;
  const reminders = activeAutoReminders(threadId);
  const refresh = listRefresh(ctx.client);
  leaveAndSelectNext(ctx, threadId);
  try {
    const result = await runThreadAction(refresh, threadId, () => OPERATIONS[action](threadId), {
      backgroundLabel: texts.backgroundLabel,
    });
    inbox().pushUndo(
      moveUndo(ctx, texts.undoId, texts.undoDescription, [threadId], fromFolder, reminders),
    );
    if (action === "spamNewsletter") {
      const { unsubscribeAttempted, unsubscribeOk, unsubscribeDetail } =
        result as SpamNewsletterReport;
      showNotice({
        text: call("inbox.newsletterNotice", {
          report: { unsubscribeAttempted, unsubscribeOk, unsubscribeDetail },
        }),
        durationMs: texts.success.durationMs,
      });
    } else {
      showNotice(texts.success);
    }
  } catch (error) {
    ctx.selectThread(threadId);
    showNotice(
      call("inbox.notice", {
        kind: "failure",
        error: error instanceof Error ? error.message : String(error),
        fallback: texts.failureFallback,
      }),
    );
  }
}

/** The undo entry of a move: each thread back where it was, then the lists refreshed. */
export function moveUndo(
  ctx: TriageContext,
  id: string,
  description: string,
  threadIds: readonly string[],
  fromFolder: string,
  reminders: ReturnType<typeof activeAutoReminders>,
): UndoEntry {
  return {
    id,
    description,
    performedAt: Date.now(),
    undo: async () => {
      for (const threadId of threadIds) {
        await moveBack(
          threadId,
          fromFolder,
          reminders.filter((r) => r.targetId === threadId),
        );
      }
      void ctx.client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
      if (threadIds.length === 1) ctx.selectThread(threadIds[0] ?? null);
    },
  };
}

/** Z: undoes the newest action. A failed undo keeps its entry and says why. */
export async function undoLast(ctx: TriageContext): Promise<void> {
  const entry = inbox().popLastUndo();
  if (!entry) {
    showNotice(call("inbox.notice", { kind: "nothingToUndo" }));
    return;
  }
  try {
    await entry.undo();
    showNotice(call("inbox.notice", { kind: "undone", description: entry.description }));
  } catch (error) {
    inbox().pushUndo(entry);
    showNotice(
      call("inbox.notice", {
        kind: "undoFailed",
        error: error instanceof Error ? error.message : String(error),
      }),
    );
  } finally {
    void ctx.client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
  }
}

export function togglePin(threadId: string): void {
  const store = inbox();
  const pinned = store.pinnedThreadIds.includes(threadId);
  if (pinned) store.unpinThread(threadId);
  else store.pinThread(threadId);
  showNotice(call("inbox.notice", { kind: pinned ? "unpinned" : "pinned" }));
}
