// The label paths the user can apply and filter by, the sidebar tree's collapsed nodes and the
// label colours. The list follows the service's categories of the active mailbox; a label added
// here shows at once and is created at the service as well. Every path rule is the engine's.

import { useStore } from "zustand";

import { call, type LabelsState } from "../../engine";
import { createPersistedStore } from "../../storage/persistedStore";

interface LabelsData extends LabelsState {
  /** Deleted here: the next category list does not bring them back. */
  removedLabels: string[];
}

interface LabelsOps {
  /** True when the normalised text was new and added. */
  addLabel: (text: string) => boolean;
  /** The path and every path under it. */
  removeLabel: (path: string) => void;
  toggleNode: (path: string) => void;
  setColor: (path: string, color: string) => void;
  getColor: (path: string) => string;
  /** No change (no write, no notification) when the list is the same. */
  replaceLabels: (next: string[]) => void;
}

export type LabelsStoreState = LabelsData & LabelsOps;

function createLabelsStore() {
  return createPersistedStore<LabelsData, LabelsOps>(
    "labels",
    {
      defaults: () => ({ labels: [], collapsedNodes: {}, customColors: {}, removedLabels: [] }),
      migrate: (state, version) => call("labels.migrate", { state, version }),
    },
    (set, get) => ({
      addLabel: (text) => {
        const { labels, added } = call("labels.add", { labels: get().labels, text });
        if (added) {
          const fresh = new Set(labels);
          set({ labels, removedLabels: get().removedLabels.filter((p) => !fresh.has(p)) });
        }
        return added;
      },
      removeLabel: (path) => {
        set({
          labels: call("labels.remove", { labels: get().labels, path }),
          removedLabels: [...new Set([...get().removedLabels, path])],
        });
      },
      toggleNode: (path) => {
        const collapsedNodes = { ...get().collapsedNodes };
        if (collapsedNodes[path]) delete collapsedNodes[path];
        else collapsedNodes[path] = true;
        set({ collapsedNodes });
      },
      setColor: (path, color) => {
        set({ customColors: { ...get().customColors, [path]: color } });
      },
      getColor: (path) =>
        call("labels.colors", { paths: [path], customColors: get().customColors })[0] ?? "#8a8e98",
      replaceLabels: (next) => {
        const { labels, changed } = call("labels.replace", { labels: get().labels, next });
        if (changed) set({ labels });
      },
    }),
  );
}

let store: ReturnType<typeof createLabelsStore> | null = null;

export function labelsStore() {
  store ??= createLabelsStore();
  return store;
}

export function useLabels<T>(selector: (state: LabelsStoreState) => T): T {
  return useStore(labelsStore(), selector);
}

export function resetLabelsStoreForTest(): void {
  store = null;
}
