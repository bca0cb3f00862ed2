// Rebinding from Settings: a recorded key press becomes an action's only binding unless another
// customizable entry already answers to it.

import { call } from "../engine";
import { t } from "../i18n";
import { labelKey, SHORTCUT_ACTIONS } from "./actions";
import { shortcutsStore } from "./store";

export type RebindResult =
  | { ok: true }
  /** Refused: `label` is the entry that holds the binding (shown in bold). */
  | { ok: false; binding: string; label: string };

/** The binding a key press records: none for a modifier alone; Escape cancels the recording. */
export function recordBinding(event: KeyboardEvent): { binding: string | null; cancel: boolean } {
  return call("shortcuts.record", {
    key: event.key,
    ctrl: event.ctrlKey,
    alt: event.altKey,
    shift: event.shiftKey,
    meta: event.metaKey,
  });
}

/** Makes `binding` the only binding of `id`, or says which entry already has it. */
export function rebind(id: string, binding: string): RebindResult {
  const { overrides, setOverride } = shortcutsStore().getState();
  const entries = SHORTCUT_ACTIONS.filter((action) => action.listed).map((action) => ({
    id: action.id,
    label: t(labelKey(action.id)),
    defaultKeys: [...action.keys],
    ...(overrides[action.id] ? { overrideKeys: overrides[action.id] } : {}),
    customizable: action.customizable,
  }));
  const check = call("shortcuts.checkRebind", { entries, id, binding });
  if (!check.ok) return { ok: false, binding, label: check.conflict?.label ?? "" };
  setOverride(id, [binding]);
  return { ok: true };
}
