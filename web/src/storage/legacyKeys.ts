// Keys written under the program's former name move once to their current names. A value under
// the new name is newer than any left under the old one, so it wins.

import { defaultStorage } from "./persistedStore";

const LEGACY_KEYS: readonly (readonly [string, string])[] = [
  ["brenix-settings", "tarvel-settings"],
  ["brenix-accounts", "tarvel-accounts"],
  ["brenix-collab", "tarvel-collab"],
  ["brenix-snippets", "tarvel-snippets"],
  ["brenix-shortcuts", "tarvel-shortcuts"],
  ["brenix-inbox", "tarvel-inbox"],
  ["brenix-labels", "tarvel-labels"],
  ["brenix-style", "tarvel-style"],
  ["brenix-contacts", "tarvel-contacts"],
  ["brenix-shared-snippets", "tarvel-shared-snippets"],
  ["brenix-day-brief-collapsed", "tarvel-day-brief-collapsed"],
];

/** Runs before any store reads storage; a storage failure ends the move without a word. */
export function migrateLegacyKeys(storage: Storage | null = defaultStorage()): void {
  if (!storage) return;
  try {
    for (const [oldKey, newKey] of LEGACY_KEYS) {
      const value = storage.getItem(oldKey);
      if (value === null) continue;
      const current = storage.getItem(newKey);
      if (current === null || current === "") storage.setItem(newKey, value);
      storage.removeItem(oldKey);
    }
  } catch {
    // What moved stays moved; the rest is tried again at the next start.
  }
}
