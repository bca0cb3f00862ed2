// The inbox keys of the shown list, handed to the window's shortcut manager: moving through the
// rows, the thread actions, the bulk selection. Each does nothing without a selected thread.

import { useEffect } from "react";

import { registerActions } from "../../shortcuts";
import { performThreadAction, togglePin } from "../inbox/actions";
import { bulkAction } from "../inbox/bulk";
import type { TriageContext } from "../inbox/context";
import { inbox } from "../inbox/inboxStore";

type ListContext = TriageContext & { selectableIds: () => readonly string[] };

/** j / k: the row after or before the selected one; the first row when none is selected. */
function step(ctx: TriageContext, by: 1 | -1): void {
  const ids = ctx.visibleIds();
  if (ids.length === 0) return;
  const at = ids.indexOf(ctx.selectedThreadId() ?? "");
  const next = at < 0 ? 0 : Math.min(ids.length - 1, Math.max(0, at + by));
  ctx.selectThread(ids[next] ?? null);
}

const onSelected = (ctx: TriageContext, run: (id: string) => void) => (): boolean | void => {
  const id = ctx.selectedThreadId();
  if (id === null) return false;
  run(id);
};

export function useListKeys(ctx: ListContext): void {
  useEffect(
    () =>
      registerActions({
        "mail.next": () => step(ctx, 1),
        "mail.prev": () => step(ctx, -1),
        "mail.archive": onSelected(ctx, (id) => void performThreadAction(ctx, "archive", id)),
        "mail.trash": onSelected(ctx, (id) => void performThreadAction(ctx, "trash", id)),
        "mail.spam": onSelected(ctx, (id) => void performThreadAction(ctx, "spam", id)),
        "mail.pin": onSelected(ctx, togglePin),
        "mail.bulk-toggle": onSelected(ctx, (id) => inbox().toggleSelect(id)),
        "mail.bulk-delete": ({ typing }) => {
          const selection = inbox().selectedThreadIds;
          if (typing || selection.length === 0) return false;
          const open = ctx.selectedThreadId();
          if (open !== null && selection.includes(open)) {
            ctx.selectThread(ctx.visibleIds().find((id) => !selection.includes(id)) ?? null);
          }
          void bulkAction(ctx, "trash", undefined, true);
        },
        "mail.select-all": ({ typing }) => {
          const ids = ctx.selectableIds();
          if (typing || ids.length === 0) return false;
          inbox().selectAllThreadIds(ids);
        },
      }),
    [ctx],
  );
}
