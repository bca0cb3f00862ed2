// The entries the overview and the settings editor list: the table's listed actions with the
// user's bindings, grouped by card and filtered by a search text.

import { call } from "../engine";
import type { TextFunction } from "../i18n";
import { type Group, GROUPS, labelKey, SHORTCUT_ACTIONS, type ShortcutAction } from "./actions";
import type { Overrides } from "./store";

export interface CatalogueEntry {
  action: ShortcutAction;
  label: string;
  keys: readonly string[];
  customized: boolean;
}

export function catalogue(overrides: Overrides, t: TextFunction): CatalogueEntry[] {
  return SHORTCUT_ACTIONS.filter((action) => action.listed).map((action) => {
    const own = action.customizable ? overrides[action.id] : undefined;
    return { action, label: t(labelKey(action.id)), keys: own ?? action.keys, customized: !!own };
  });
}

/** Entries whose label or bindings (as written or as shown) hold the text, ignoring case. */
export function matching(entries: CatalogueEntry[], text: string): CatalogueEntry[] {
  const needle = text.trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter((entry) => {
    const shown = call("shortcuts.format", { bindings: [...entry.keys] }).text;
    return [entry.label, ...entry.keys, shown].some((s) => s.toLowerCase().includes(needle));
  });
}

export function byGroup(entries: CatalogueEntry[]): [Group, CatalogueEntry[]][] {
  return GROUPS.map((group): [Group, CatalogueEntry[]] => [
    group,
    entries.filter((entry) => entry.action.group === group),
  ]).filter(([, list]) => list.length > 0);
}
