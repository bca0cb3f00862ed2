// The triage state of the main window. Pinned threads, the two list toggles and the saved
// searches are kept (the "inbox" record); the bulk selection, the rows leaving the list and the
// undo stack live as long as the window.

import { useStore } from "zustand";

import { call, inboxRules, randomBase36 } from "../../engine";
import { createPersistedStore } from "../../storage/persistedStore";

export interface UndoEntry {
  id: string;
  /** Shown after undoing: "Ondaan: " + description. */
  description: string;
  performedAt: number;
  /** Reverses the action; a failure reaches the caller. */
  undo: () => Promise<void>;
}

export interface SavedSearch {
  id: string;
  name: string;
  /** As typed, with "label:" + path in front when a label filter was active. */
  query: string;
  color: string;
}

export const SAVED_SEARCH_COLOR = "#14b8a6";

interface KeptFields {
  pinnedThreadIds: string[];
  hideRead: boolean;
  bundleNewsletters: boolean;
  savedSearches: SavedSearch[];
}

export interface InboxData extends KeptFields {
  selectedThreadIds: string[];
  removingThreadIds: string[];
  undoStack: UndoEntry[];
}

interface InboxOps {
  pinThread: (id: string) => void;
  unpinThread: (id: string) => void;
  toggleHideRead: () => void;
  toggleBundleNewsletters: () => void;
  toggleSelect: (id: string) => void;
  selectAllThreadIds: (ids: readonly string[]) => void;
  clearSelection: () => void;
  removeFromSelection: (id: string) => void;
  markRemovingThread: (id: string) => void;
  unmarkRemovingThread: (id: string) => void;
  /** Appends and keeps the newest five. */
  pushUndo: (entry: UndoEntry) => void;
  popLastUndo: () => UndoEntry | undefined;
  saveSearch: (name: string, query: string, color?: string) => SavedSearch;
  removeSavedSearch: (id: string) => void;
}

export type InboxState = InboxData & InboxOps;

const defaults = (): InboxData => ({
  pinnedThreadIds: [],
  hideRead: false,
  bundleNewsletters: false,
  savedSearches: [],
  selectedThreadIds: [],
  removingThreadIds: [],
  undoStack: [],
});

const strings = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

function savedSearches(value: unknown): SavedSearch[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: Partial<SavedSearch> | null) =>
    entry !== null &&
    typeof entry === "object" &&
    typeof entry.id === "string" &&
    typeof entry.name === "string" &&
    typeof entry.query === "string"
      ? [
          {
            id: entry.id,
            name: entry.name,
            query: entry.query,
            color: typeof entry.color === "string" ? entry.color : SAVED_SEARCH_COLOR,
          },
        ]
      : [],
  );
}

/** The kept fields of a stored record; anything unreadable starts from the initial values. */
function readKept(text: string | null): InboxData {
  const state = defaults();
  if (text === null) return state;
  try {
    const record = JSON.parse(text) as { state?: Record<string, unknown>; version?: unknown };
    if (record?.version !== inboxRules.storeVersion || typeof record.state !== "object") {
      return state;
    }
    const stored = record.state ?? {};
    return {
      ...state,
      pinnedThreadIds: strings(stored.pinnedThreadIds),
      hideRead: stored.hideRead === true,
      bundleNewsletters: stored.bundleNewsletters === true,
      savedSearches: savedSearches(stored.savedSearches),
    };
  } catch {
    console.warn("[tarvel] inbox-gegevens onleesbaar; standaardwaarden gebruikt");
    return state;
  }
}

const kept = ({ pinnedThreadIds, hideRead, bundleNewsletters, savedSearches }: InboxData) => ({
  pinnedThreadIds,
  hideRead,
  bundleNewsletters,
  savedSearches,
});

const without = (list: string[], id: string) => list.filter((x) => x !== id);
const withOnce = (list: string[], id: string) => (list.includes(id) ? list : [...list, id]);

function createInboxStore() {
  return createPersistedStore<InboxData, InboxOps>(
    "inbox",
    {
      defaults,
      load: (text) => ({ state: readKept(text), rewrite: false }),
      filter: kept,
    },
    (set, get) => ({
      pinThread: (id) => set((s) => ({ pinnedThreadIds: withOnce(s.pinnedThreadIds, id) })),
      unpinThread: (id) => set((s) => ({ pinnedThreadIds: without(s.pinnedThreadIds, id) })),
      toggleHideRead: () => set((s) => ({ hideRead: !s.hideRead })),
      toggleBundleNewsletters: () => set((s) => ({ bundleNewsletters: !s.bundleNewsletters })),
      toggleSelect: (id) =>
        set((s) => ({
          selectedThreadIds: s.selectedThreadIds.includes(id)
            ? without(s.selectedThreadIds, id)
            : [...s.selectedThreadIds, id],
        })),
      selectAllThreadIds: (ids) => set({ selectedThreadIds: [...ids] }),
      clearSelection: () => {
        if (get().selectedThreadIds.length > 0) set({ selectedThreadIds: [] });
      },
      removeFromSelection: (id) =>
        set((s) => ({ selectedThreadIds: without(s.selectedThreadIds, id) })),
      markRemovingThread: (id) =>
        set((s) => ({ removingThreadIds: withOnce(s.removingThreadIds, id) })),
      unmarkRemovingThread: (id) =>
        set((s) => ({ removingThreadIds: without(s.removingThreadIds, id) })),
      pushUndo: (entry) =>
        set((s) => ({ undoStack: [...s.undoStack, entry].slice(-inboxRules.undoLimit) })),
      popLastUndo: () => {
        const entry = get().undoStack.at(-1);
        if (entry) set((s) => ({ undoStack: s.undoStack.slice(0, -1) }));
        return entry;
      },
      saveSearch: (name, query, color = SAVED_SEARCH_COLOR) => {
        const id = call("ids.make", { prefix: "ss", ms: Date.now(), random: randomBase36(4) });
        const saved = { id, name, query, color };
        set((s) => ({ savedSearches: [...s.savedSearches, saved] }));
        return saved;
      },
      removeSavedSearch: (id) =>
        set((s) => ({ savedSearches: s.savedSearches.filter((x) => x.id !== id) })),
    }),
  );
}

let store: ReturnType<typeof createInboxStore> | null = null;

/** The one inbox store of this run (made on first use). */
export function inboxStore() {
  store ??= createInboxStore();
  return store;
}

export const inbox = (): InboxState => inboxStore().getState();

export function useInbox<T>(selector: (state: InboxState) => T): T {
  return useStore(inboxStore(), selector);
}

/** For tests: the next use makes a fresh store from storage. */
export function resetInboxStoreForTest(): void {
  store = null;
}
