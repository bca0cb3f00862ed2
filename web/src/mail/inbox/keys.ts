// The triage keys of the thread list, as a table: the later shortcut manager can take the rows
// over as they are. Keys are ignored while the user types or holds Ctrl, Meta or Alt.

import { performThreadAction, togglePin, undoLast } from "./actions";
import type { TriageContext } from "./context";
import { inbox } from "./inboxStore";

export interface TriageKey {
  name: string;
  keys: readonly string[];
  perform: (ctx: TriageContext, threadId: string | null) => void;
  /** Runs only with a thread selected. */
  needsThread: boolean;
}

const onThread =
  (run: (ctx: TriageContext, id: string) => void) => (ctx: TriageContext, id: string | null) => {
    if (id !== null) run(ctx, id);
  };

export const TRIAGE_KEYS: readonly TriageKey[] = [
  {
    name: "mail.archive",
    keys: ["e", "E"],
    needsThread: true,
    perform: onThread((ctx, id) => void performThreadAction(ctx, "archive", id)),
  },
  {
    name: "mail.trash",
    keys: ["#"],
    needsThread: true,
    perform: onThread((ctx, id) => void performThreadAction(ctx, "trash", id)),
  },
  {
    name: "mail.spam",
    keys: ["!"],
    needsThread: true,
    perform: onThread((ctx, id) => void performThreadAction(ctx, "spam", id)),
  },
  {
    name: "mail.pin",
    keys: ["p", "P"],
    needsThread: true,
    perform: onThread((_ctx, id) => togglePin(id)),
  },
  {
    name: "mail.select",
    keys: ["x", "X"],
    needsThread: true,
    perform: onThread((_ctx, id) => inbox().toggleSelect(id)),
  },
  {
    name: "mail.undo",
    keys: ["z", "Z"],
    needsThread: false,
    perform: (ctx) => void undoLast(ctx),
  },
];

function typing(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return (
    target.isContentEditable ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
  );
}

/** Performs the key's action; true when the key was one of them. */
export function handleTriageKey(event: KeyboardEvent, ctx: TriageContext): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey || event.repeat || typing(event.target)) {
    return false;
  }
  const row = TRIAGE_KEYS.find((k) => k.keys.includes(event.key));
  if (!row) return false;
  const threadId = ctx.selectedThreadId();
  if (row.needsThread && threadId === null) return false;
  event.preventDefault();
  row.perform(ctx, threadId);
  return true;
}
