// Navigation and overlay state of the main window, in memory and reset at every start. Screens
// call the operations; nothing changes a field in place. Later screens add their fields here.

import { create } from "zustand";

import type { MailProvider } from "../../engine";
import type { SettingsSectionId } from "../../settings/screens/sections";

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

export interface OauthHandoff {
  provider: MailProvider;
}

export interface MailboxImport {
  provider: MailProvider;
  phase: string;
  /** 0..100 */
  progress: number;
  stats?: string;
}

export interface PendingAction {
  id: string;
}

export const IMPORT_FIRST_PHASE = "Verbinding voorbereiden…";
export const IMPORT_FIRST_PROGRESS = 8;

interface UiFields {
  activeView: View;
  selectedThreadId: string | null;
  settingsSection: SettingsSectionId;
  activeLabel: string | null;
  outlookInboxSubfolderId: string | null;
  outlookBrowseListFolder: string;
  /** Queued offline thread actions; the offline notice shows their count. */
  pendingActions: PendingAction[];
  roadmapOpen: boolean;
  oauthHandoff: OauthHandoff | null;
  mailboxImport: MailboxImport | null;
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
  openRoadmap: () => void;
  closeRoadmap: () => void;
  openOauthHandoff: (provider: MailProvider) => void;
  closeOauthHandoff: () => void;
  openMailboxImport: (provider: MailProvider) => void;
  updateMailboxImport: (patch: Partial<MailboxImport>) => void;
  closeMailboxImport: () => void;
}

export type UiState = UiFields & UiOperations;

export const initialUiFields: UiFields = {
  activeView: "inbox",
  selectedThreadId: null,
  settingsSection: "account",
  activeLabel: null,
  outlookInboxSubfolderId: null,
  outlookBrowseListFolder: "inbox_nested",
  pendingActions: [],
  roadmapOpen: false,
  oauthHandoff: null,
  mailboxImport: null,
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
  openSettings: (section) =>
    set({
      activeView: "settings",
      settingsSection: section,
      activeLabel: null,
      selectedThreadId: null,
      ...outlookBrowseReset,
    }),
  resetUi: () => set(initialUiFields),
  pushPending: (action) => set((s) => ({ pendingActions: [...s.pendingActions, action] })),
  clearPending: (id) =>
    set((s) => ({ pendingActions: s.pendingActions.filter((a) => a.id !== id) })),
  openRoadmap: () => set({ roadmapOpen: true }),
  closeRoadmap: () => set({ roadmapOpen: false }),
  openOauthHandoff: (provider) => set({ oauthHandoff: { provider } }),
  closeOauthHandoff: () => set({ oauthHandoff: null }),
  openMailboxImport: (provider) =>
    set({
      oauthHandoff: null,
      mailboxImport: { provider, phase: IMPORT_FIRST_PHASE, progress: IMPORT_FIRST_PROGRESS },
    }),
  updateMailboxImport: (patch) =>
    set((s) => (s.mailboxImport ? { mailboxImport: { ...s.mailboxImport, ...patch } } : {})),
  closeMailboxImport: () => set({ mailboxImport: null }),
}));

/** Store operations for code outside React. */
export const ui = (): UiState => useUiStore.getState();
