// Where the user is in the main window: the view and the open thread, in memory and reset at every
// start. A feature keeps its own state in its own store; only navigation belongs here.

import { create } from "zustand";

import { type SettingsSectionId, showSettingsSection } from "../../settings";

export const VIEWS = [
  "inbox",
  "archive",
  "reminders",
  "reminders-waiting",
  "sent",
  "drafts",
  "spam",
  "trash",
  "agenda",
  "ask-ai",
  "settings",
  "outlook-inbox-subfolders",
  "aikosten",
] as const;

export type View = (typeof VIEWS)[number];

export interface PendingAction {
  id: string;
}

interface UiFields {
  activeView: View;
  selectedThreadId: string | null;
  activeLabel: string | null;
  outlookInboxSubfolderId: string | null;
  outlookBrowseListFolder: string;
  /** Queued offline thread actions; the offline notice shows their count. */
  pendingActions: PendingAction[];
}

interface UiOperations {
  setActiveView: (view: View) => void;
  selectThread: (id: string | null) => void;
  /** The settings view at `section`. */
  openSettings: (section: SettingsSectionId) => void;
  /** Everything back to how a start finds it, for the next user after signing out. */
  resetUi: () => void;
  pushPending: (action: PendingAction) => void;
  clearPending: (id: string) => void;
}

export type UiState = UiFields & UiOperations;

export const initialUiFields: UiFields = {
  activeView: "inbox",
  selectedThreadId: null,
  activeLabel: null,
  outlookInboxSubfolderId: null,
  outlookBrowseListFolder: "inbox_nested",
  pendingActions: [],
};

const outlookBrowseReset = {
  outlookInboxSubfolderId: null,
  outlookBrowseListFolder: "inbox_nested",
} as const;

export const useUiStore = create<UiState>()((set) => ({
  ...initialUiFields,
  setActiveView: (view) =>
    set({
      activeView: view,
      activeLabel: null,
      selectedThreadId: null,
      ...(view === "outlook-inbox-subfolders" ? {} : outlookBrowseReset),
    }),
  selectThread: (id) => set({ selectedThreadId: id }),
  openSettings: (section) => {
    showSettingsSection(section);
    set({
      activeView: "settings",
      activeLabel: null,
      selectedThreadId: null,
      ...outlookBrowseReset,
    });
  },
  resetUi: () => {
    showSettingsSection();
    set(initialUiFields);
  },
  pushPending: (action) => set((s) => ({ pendingActions: [...s.pendingActions, action] })),
  clearPending: (id) =>
    set((s) => ({ pendingActions: s.pendingActions.filter((a) => a.id !== id) })),
}));

/** Store operations for code outside React. */
export const ui = (): UiState => useUiStore.getState();
