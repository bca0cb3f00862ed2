// Putting a label on threads, from the label menu or by dropping rows on a label. The label goes
// on each thread's latest message; in the inbox the labelled threads are filed away (archived).

import { call } from "../../engine";
import { mailKeys } from "../queries/keys";
import { MailService, ThreadService } from "../services";
import { isInboxView, isLocalDraft, type TriageContext } from "./context";
import { removeFromLists } from "./lists";
import { listRefresh } from "./refresh";
import { runThreadAction } from "./runThreadAction";
import { showNotice } from "./toast";

/** The data type of dragged rows: a JSON list of thread ids. */
export const THREAD_DRAG_TYPE = "application/x-tarvel-thread-ids";

const DRAFT_MESSAGE_PREFIX = "udraft-mail-";

export async function applyLabel(
  ctx: TriageContext,
  threadIds: readonly string[],
  path: string,
): Promise<{ count: number; labelled: string[] }> {
  const labelled: string[] = [];
  for (const id of threadIds) {
    if (isLocalDraft(id)) continue;
    try {
      const thread = await ThreadService.get(id);
      const latest = thread.mailIds?.at(-1);
      if (!latest || latest.startsWith(DRAFT_MESSAGE_PREFIX)) continue;
      await MailService.addLabel(latest, path);
      labelled.push(id);
    } catch {
      // A thread that cannot be labelled is skipped.
    }
  }
  if (isInboxView(ctx.view) && labelled.length > 0) {
    const refresh = listRefresh(ctx.client);
    for (const id of labelled) {
      removeFromLists(ctx.client, id);
      runThreadAction(refresh, id, () => ThreadService.archive(id), {
        backgroundLabel: "archiveren",
      }).catch(() => undefined);
    }
  } else {
    for (const kind of [mailKeys.threadsAll(), mailKeys.threadAll(), ["thread-mails"], ["mail"]]) {
      void ctx.client.invalidateQueries({ queryKey: kind });
    }
  }
  return { count: labelled.length, labelled };
}

/** From the label menu: labels the threads and says how many. */
export async function labelFromMenu(ctx: TriageContext, ids: readonly string[], path: string) {
  const { count } = await applyLabel(ctx, ids, path);
  showNotice(call("inbox.notice", { kind: "labelMenu", count }));
}

/** The thread ids a drag carries; none for anything else. */
export function draggedThreadIds(data: Pick<DataTransfer, "getData">): string[] {
  try {
    const ids: unknown = JSON.parse(data.getData(THREAD_DRAG_TYPE) || "[]");
    return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

/** Rows dropped on a label in the sidebar. */
export async function dropOnLabel(
  ctx: TriageContext,
  path: string,
  data: Pick<DataTransfer, "getData">,
) {
  const ids = draggedThreadIds(data);
  if (ids.length === 0) return;
  const { count } = await applyLabel(ctx, ids, path);
  showNotice(call("inbox.notice", { kind: "labelDrop", count, path }));
}
