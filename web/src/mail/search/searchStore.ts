// What the search bar holds: the text, the refine flags, the recent searches (kept on this
// machine under "tarvel:recentSearches"), the applied phrase translation, the filter builder's
// conditions (for as long as the window lives) and the running totals of deep search and
// attachment indexing. Every rule about the lists and queries is the engine's.

import { create } from "zustand";

import { call, randomBase36, type SearchRefine } from "../../engine";
import { defaultStorage } from "../../storage/persistedStore";
import { storedEntry } from "../../storage/storedState";

export type RefineKey = keyof Required<SearchRefine>;
export const REFINE_KEYS: readonly RefineKey[] = ["unread", "attachment", "recent", "personal"];

export const FILTER_FIELDS = [
  "from",
  "to",
  "subject",
  "body",
  "label",
  "has",
  "age",
  "ai",
] as const;
export type FilterField = (typeof FILTER_FIELDS)[number];

export interface FilterCondition {
  id: string;
  field: FilterField;
  value: string;
  not: boolean;
}

export interface Translation {
  typed: string;
  query: string;
}

interface SearchFields {
  query: string;
  refine: Record<RefineKey, boolean>;
  recent: string[];
  translation: Translation | null;
  /** The text the user took back from a translation; not translated again until it changes. */
  reverted: string | null;
  builderOpen: boolean;
  conditions: FilterCondition[];
  operator: "AND" | "OR";
  backfilled: number;
}

interface SearchOps {
  /** Reads the recent searches again (the engine must be loaded): at the bar's mount. */
  loadRecent: () => void;
  setQuery: (query: string) => void;
  toggleRefine: (key: RefineKey) => void;
  clearRefine: () => void;
  addRecent: (text: string) => void;
  removeRecent: (text: string) => void;
  clearRecent: () => void;
  applyTranslation: (translation: Translation) => void;
  undoTranslation: () => void;
  openFilterBuilder: () => void;
  closeFilterBuilder: () => void;
  setConditions: (conditions: FilterCondition[]) => void;
  setOperator: (operator: "AND" | "OR") => void;
  addBackfilled: (count: number) => void;
  /** Escape: text, translation and reverted text gone. */
  reset: () => void;
}

export type SearchState = SearchFields & SearchOps;

const RECENT_KEY = storedEntry("recentSearches").key;
const NO_REFINE = { unread: false, attachment: false, recent: false, personal: false };

export function newCondition(field: FilterField, now = Date.now()): FilterCondition {
  return { id: `c-${now}-${randomBase36(4)}`, field, value: "", not: false };
}

function readRecent(): string[] {
  let stored: unknown;
  try {
    const text = defaultStorage()?.getItem(RECENT_KEY);
    stored = text ? (JSON.parse(text) as unknown) : null;
  } catch {
    // Unreadable: no recent searches.
    stored = null;
  }
  return call("search.recentLoad", { stored });
}

function writeRecent(recent: string[]): void {
  try {
    defaultStorage()?.setItem(RECENT_KEY, JSON.stringify(recent));
  } catch {
    // A full or refused storage keeps the list for this run only.
  }
}

export const useSearchStore = create<SearchState>()((set, get) => ({
  query: "",
  refine: NO_REFINE,
  recent: [],
  translation: null,
  reverted: null,
  builderOpen: false,
  conditions: [newCondition("from")],
  operator: "AND",
  backfilled: 0,
  loadRecent: () => set({ recent: readRecent() }),
  setQuery: (query) =>
    set((s) => ({
      query,
      ...(query.trim() === "" ? { refine: NO_REFINE } : {}),
      ...(s.reverted !== null && query !== s.reverted ? { reverted: null } : {}),
      ...(s.translation && query !== s.translation.query ? { translation: null } : {}),
    })),
  toggleRefine: (key) => set((s) => ({ refine: { ...s.refine, [key]: !s.refine[key] } })),
  clearRefine: () => set({ refine: NO_REFINE }),
  addRecent: (text) => {
    const recent = call("search.recentAdd", { recent: get().recent, text });
    if (recent.join("\n") === get().recent.join("\n")) return;
    set({ recent });
    writeRecent(recent);
  },
  removeRecent: (text) => {
    const recent = get().recent.filter((r) => r !== text);
    set({ recent });
    writeRecent(recent);
  },
  clearRecent: () => {
    set({ recent: [] });
    writeRecent([]);
  },
  applyTranslation: (translation) => set({ translation, query: translation.query, reverted: null }),
  undoTranslation: () => {
    const typed = get().translation?.typed;
    if (typed === undefined) return;
    set({ translation: null, reverted: typed, query: typed });
  },
  openFilterBuilder: () => set({ builderOpen: true }),
  closeFilterBuilder: () => set({ builderOpen: false }),
  setConditions: (conditions) => set({ conditions }),
  setOperator: (operator) => set({ operator }),
  addBackfilled: (count) => set((s) => ({ backfilled: s.backfilled + count })),
  reset: () => set({ query: "", refine: NO_REFINE, translation: null, reverted: null }),
}));

export const searchStore = (): SearchState => useSearchStore.getState();

/** The query a saved search keeps: the label filter in front of the text. */
export function currentSearchQuery(label: string | null): string {
  const text = searchStore().query.trim();
  return label ? `label:${label} ${text}`.trim() : text;
}
