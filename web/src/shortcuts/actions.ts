// The one table of keyboard actions: what each is called, where it acts and its default keys.
// The dispatcher registers from it, the overview and the settings editor list it, and the
// command palette will read it too. Effects are not here: the screen that owns an action hands
// its handler to `registerActions`.

import type { TextKey } from "../i18n";

/** Where an action listens: the dispatcher's scope stack starts with "global". */
export type Scope =
  "global" | "inbox" | "mail-content" | "compose" | "palette" | "reminder" | "agenda" | "modal";

/** The card an action is listed under, in the overview and in Settings. */
export type Group = "global" | "inbox" | "thread" | "nav" | "compose" | "agenda" | "modals";

export interface ShortcutAction {
  id: string;
  scope: Scope;
  group: Group;
  keys: readonly string[];
  /** Fixed entries are listed but cannot be rebound. */
  customizable: boolean;
  /** Registered by its screen but left out of the overview. */
  listed: boolean;
}

type Row = [
  id: string,
  scope: Scope,
  group: Group,
  keys: readonly string[],
  options?: "fixed" | "unlisted",
];

const ROWS: readonly Row[] = [
  ["palette.open", "global", "global", ["Meta+k", "Ctrl+k"]],
  ["ask-ai.open", "global", "global", ["Meta+Shift+a", "Ctrl+Shift+a"]],
  ["global.search", "global", "global", ["/"]],
  ["cheatsheet.toggle", "global", "global", ["Shift+/", "?"]],
  ["mail.compose", "global", "global", ["c"]],
  ["global.undo", "global", "global", ["z"]],
  ["mail.next", "inbox", "inbox", ["j"]],
  ["mail.prev", "inbox", "inbox", ["k"]],
  ["mail.archive", "inbox", "inbox", ["e"]],
  ["mail.reply", "inbox", "inbox", ["r"]],
  ["mail.forward", "inbox", "inbox", ["f"]],
  ["mail.reminder", "inbox", "inbox", ["h"]],
  ["mail.schedule", "inbox", "inbox", ["s"]],
  ["mail.pin", "inbox", "inbox", ["p"]],
  ["mail.bulk-toggle", "inbox", "inbox", ["x"]],
  ["mail.trash", "inbox", "inbox", ["#", "Shift+3"]],
  ["mail.spam", "inbox", "inbox", ["!"]],
  ["mail.bulk-delete", "inbox", "inbox", ["Delete", "Backspace"], "unlisted"],
  ["mail.select-all", "inbox", "inbox", ["Meta+a", "Ctrl+a"], "unlisted"],
  ["mail.next-message", "mail-content", "thread", ["n"]],
  ["mail.prev-message", "mail-content", "thread", ["Shift+n"]],
  ["nav.inbox", "global", "nav", ["g i"]],
  ["nav.other", "global", "nav", ["g o"]],
  ["nav.vip", "global", "nav", ["g v"]],
  ["nav.reminders", "global", "nav", ["g h"]],
  ["nav.done", "global", "nav", ["g e"]],
  ["compose.send", "compose", "compose", ["Meta+Enter", "Ctrl+Enter"]],
  ["compose.close", "compose", "compose", ["Escape"]],
  ["compose.voice", "compose", "compose", ["Meta+Shift+v", "Ctrl+Shift+v"]],
  ["compose.ai-assist", "compose", "compose", ["Meta+j", "Ctrl+j"]],
  ["inline-compose.ai-assist", "compose", "compose", ["Meta+j", "Ctrl+j"], "unlisted"],
  ["agenda.day-step", "agenda", "agenda", ["ArrowLeft", "ArrowRight"], "fixed"],
  ["agenda.time-step-30", "agenda", "agenda", ["ArrowUp", "ArrowDown"], "fixed"],
  ["agenda.time-step-60", "agenda", "agenda", ["Shift+ArrowUp", "Shift+ArrowDown"], "fixed"],
  ["agenda.new-event", "agenda", "agenda", ["Enter"], "fixed"],
  ["agenda.today", "agenda", "agenda", ["t"], "fixed"],
  ["agenda.view-day", "agenda", "agenda", ["1"], "fixed"],
  ["agenda.view-workweek", "agenda", "agenda", ["5"], "fixed"],
  ["agenda.view-week", "agenda", "agenda", ["7"], "fixed"],
  ["modal.close", "modal", "modals", ["Escape"], "fixed"],
  ["modal.confirm", "modal", "modals", ["Enter"], "fixed"],
];

export const SHORTCUT_ACTIONS: readonly ShortcutAction[] = ROWS.map(
  ([id, scope, group, keys, option]) => ({
    id,
    scope,
    group,
    keys,
    customizable: option !== "fixed",
    listed: option !== "unlisted",
  }),
);

export const GROUPS: readonly Group[] = [
  "global",
  "inbox",
  "thread",
  "nav",
  "compose",
  "agenda",
  "modals",
];

const byId = new Map(SHORTCUT_ACTIONS.map((action) => [action.id, action]));

export function shortcutAction(id: string): ShortcutAction | undefined {
  return byId.get(id);
}

export function labelKey(id: string): TextKey {
  return `shortcuts.action.${id}` as TextKey;
}

/** The one-line hint of a customizable entry; none for fixed ones. */
export function hintKey(action: ShortcutAction): TextKey | null {
  return action.customizable ? (`shortcuts.hint.${action.id}` as TextKey) : null;
}

export function groupKeys(group: Group): { label: TextKey; description: TextKey } {
  return {
    label: `shortcuts.group.${group}` as TextKey,
    description: `shortcuts.group.${group}Desc` as TextKey,
  };
}
