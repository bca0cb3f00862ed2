// Keys written under the program's former name move once to their current names. A value under
// the new name is newer than any left under the old one, so it wins.

import { defaultStorage } from "./persistedStore";
import { STORED_STATE, type StoredEntry } from "./storedState";

const LEGACY_KEYS: readonly (readonly [string, string])[] = Object.values(
  STORED_STATE as Record<string, StoredEntry>,
).flatMap(({ key, formerKey }) => (formerKey ? [[formerKey, key] as const] : []));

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
