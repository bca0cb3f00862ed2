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
  /** The split highlighted in the sidebar. */
  activeSplitId: string;
  activeView: View;
  selectedThreadId: string | null;
  activeLabel: string | null;
  outlookInboxSubfolderId: string | null;
  outlookBrowseListFolder: string;
  /** Queued offline thread actions; the offline notice shows their count. */
  pendingActions: PendingAction[];
  /** Sidebar sections the user folded away (the labels start folded). */
  collapsedSections: Record<string, boolean>;
}

interface UiOperations {
  setActiveSplit: (id: string) => void;
  setActiveView: (view: View) => void;
  /** The Outlook inbox subfolders view restricted to `folderId`. */
  setOutlookInboxSubfoldersView: (folderId: string) => void;
  setOutlookMailboxBrowse: (browse: { listFolder: string; graphFolderId: string | null }) => void;
  /** Filters the inbox by a label path (null: no filter). */
  setActiveLabel: (path: string | null) => void;
  /** A thread selected while the search field has the focus takes it away, so list keys work. */
  selectThread: (id: string | null) => void;
  /** The settings view at `section`. */
  openSettings: (section: SettingsSectionId) => void;
  /** Everything back to how a start finds it, for the next user after signing out. */
  resetUi: () => void;
  pushPending: (action: PendingAction) => void;
  clearPending: (id: string) => void;
  toggleSection: (key: string) => void;
}

export type UiState = UiFields & UiOperations;

export const initialUiFields: UiFields = {
  activeSplitId: "split-important",
  activeView: "inbox",
  selectedThreadId: null,
  activeLabel: null,
  outlookInboxSubfolderId: null,
  outlookBrowseListFolder: "inbox_nested",
  pendingActions: [],
  collapsedSections: { labels: true },
};

const outlookBrowseReset = {
  outlookInboxSubfolderId: null,
  outlookBrowseListFolder: "inbox_nested",
} as const;

/** Leaves the search field when it has the keyboard focus. */
function leaveSearchField(): void {
  const focused = typeof document === "undefined" ? null : document.activeElement;
  if (focused instanceof HTMLElement && focused.closest('[role="search"]')) focused.blur();
}

const cleared = { activeLabel: null, selectedThreadId: null } as const;

export const useUiStore = create<UiState>()((set) => ({
  ...initialUiFields,
  setActiveSplit: (id) => set({ activeSplitId: id, ...cleared, ...outlookBrowseReset }),
  setOutlookInboxSubfoldersView: (folderId) =>
    set({
      activeView: "outlook-inbox-subfolders",
      outlookInboxSubfolderId: folderId,
      outlookBrowseListFolder: "inbox_nested",
      ...cleared,
    }),
  setOutlookMailboxBrowse: ({ listFolder, graphFolderId }) =>
    set({
      activeView: "outlook-inbox-subfolders",
      outlookBrowseListFolder: listFolder,
      outlookInboxSubfolderId: graphFolderId,
      ...cleared,
    }),
  setActiveLabel: (path) =>
    set({ activeView: "inbox", activeLabel: path, selectedThreadId: null, ...outlookBrowseReset }),
  setActiveView: (view) =>
    set({
      activeView: view,
      activeLabel: null,
      selectedThreadId: null,
      ...(view === "outlook-inbox-subfolders" ? {} : outlookBrowseReset),
    }),
  selectThread: (id) => {
    if (id !== null) leaveSearchField();
    set({ selectedThreadId: id });
  },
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
  toggleSection: (key) =>
    set((s) => ({
      collapsedSections: { ...s.collapsedSections, [key]: !s.collapsedSections[key] },
    })),
}));

/** Store operations for code outside React. */
export const ui = (): UiState => useUiStore.getState();
