// Drafts written in the composer, kept in local storage. Only the user's drafts that are being
// written, ready or scheduled are written; assistant drafts live in memory. Loading, the list
// order and what is written are the engine's rules.

import { useStore } from "zustand";

import { call, type Draft } from "../../engine";
import { createPersistedStore, defaultStorage } from "../../storage/persistedStore";
import { storedEntry } from "../../storage/storedState";
import { deleteDraftAttachments } from "./draftAttachments";

export type { Draft };

interface DraftsData {
  drafts: Draft[];
}

interface DraftsOps {
  upsert: (draft: Draft) => void;
  /** Also deletes the draft's attachments (in the background). */
  remove: (id: string) => void;
}

/** Newest save first (the times are in one form, so text order is time order). */
const sorted = (drafts: Draft[]) =>
  [...drafts].sort((a, b) =>
    a.lastSavedAt < b.lastSavedAt ? 1 : a.lastSavedAt > b.lastSavedAt ? -1 : 0,
  );

function createDraftsStore() {
  return createPersistedStore<DraftsData, DraftsOps>(
    "drafts",
    {
      defaults: () => ({ drafts: [] }),
      load: (text) => {
        const { drafts, dropped } = call("drafts.load", text === null ? {} : { text });
        if (dropped > 0) console.warn(`[tarvel] ${dropped} onleesbare concept(en) overgeslagen`);
        return { state: { drafts }, rewrite: false };
      },
      write: ({ drafts }) => JSON.stringify(call("drafts.toStore", { drafts })),
    },
    (set) => ({
      upsert: (draft) => {
        set((s) => ({ drafts: sorted([...s.drafts.filter((d) => d.id !== draft.id), draft]) }));
      },
      remove: (id) => {
        set((s) => ({ drafts: s.drafts.filter((d) => d.id !== id) }));
        deleteDraftAttachments(id).catch((error: unknown) => {
          console.warn("[tarvel] bijlagen van concept niet verwijderd", error);
        });
      },
    }),
  );
}

let store: ReturnType<typeof createDraftsStore> | null = null;

export function draftStore() {
  store ??= createDraftsStore();
  return store;
}

export function useDrafts<T>(selector: (state: DraftsData & DraftsOps) => T): T {
  return useStore(draftStore(), selector);
}

export const draftRepo = {
  list: (): Draft[] => draftStore().getState().drafts,
  get: (id: string) => draftRepo.list().find((d) => d.id === id),
  upsert: (draft: Draft) => draftStore().getState().upsert(draft),
  /**
   * Upserts and reads the stored list back: true only when the draft really reached storage (a
   * full or refused storage keeps it in memory alone, which a notice must not call saved).
   */
  upsertChecked: (draft: Draft): boolean => {
    draftRepo.upsert(draft);
    try {
      const text = defaultStorage()?.getItem(storedEntry("drafts").key) ?? null;
      if (text === null) return false;
      const { drafts } = call("drafts.load", { text });
      return drafts.some((d) => d.id === draft.id && d.lastSavedAt === draft.lastSavedAt);
    } catch {
      return false;
    }
  },
  remove: (id: string) => draftStore().getState().remove(id),
};

export function resetDraftsStoreForTest(): void {
  store = null;
}
