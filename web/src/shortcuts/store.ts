// The user's own bindings, by action id, kept under "tarvel-shortcuts" (version 2; only the
// overrides are written). The record's migration is the engine's.

import { useStore } from "zustand";

import { call } from "../engine";
import { createPersistedStore } from "../storage/persistedStore";

export type Overrides = Record<string, string[]>;

interface ShortcutsData {
  overrides: Overrides;
}

interface ShortcutsOps {
  setOverride: (id: string, bindings: string[]) => void;
  clearOverride: (id: string) => void;
  resetAll: () => void;
}

export type ShortcutsStoreState = ShortcutsData & ShortcutsOps;

function createShortcutsStore() {
  return createPersistedStore<ShortcutsData, ShortcutsOps>(
    "shortcuts",
    {
      defaults: () => ({ overrides: {} }),
      migrate: (state, version) => call("shortcuts.migrate", { state, version }),
      filter: ({ overrides }) => ({ overrides }),
    },
    (set, get) => ({
      setOverride: (id, bindings) => {
        set({ overrides: { ...get().overrides, [id]: [...bindings] } });
      },
      clearOverride: (id) => {
        if (!Object.hasOwn(get().overrides, id)) return;
        const overrides = { ...get().overrides };
        delete overrides[id];
        set({ overrides });
      },
      resetAll: () => {
        set({ overrides: {} });
      },
    }),
  );
}

let store: ReturnType<typeof createShortcutsStore> | null = null;

export function shortcutsStore() {
  store ??= createShortcutsStore();
  return store;
}

export function useShortcuts<T>(selector: (state: ShortcutsStoreState) => T): T {
  return useStore(shortcutsStore(), selector);
}

export function resetShortcutsStoreForTest(): void {
  store = null;
}
