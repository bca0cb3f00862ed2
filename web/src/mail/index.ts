// What the rest of the interface may use of mail.

export { NotFoundError, ProviderError } from "../service/providerError";
export type { BackendMailProvider } from "./backend/BackendMailProvider";
export { useMailBackground } from "./background";
export {
  backendMailProvider,
  currentMailProvider,
  currentProviderKind,
  demoMailProvider,
} from "./currentProvider";
export type { DemoMailProvider } from "./demo/DemoMailProvider";
export { type ComposeButton, ThreadActionBar } from "./inbox/ActionBar";
export { performThreadAction, togglePin, undoLast } from "./inbox/actions";
export type { TriageContext } from "./inbox/context";
export { DRAFT_THREAD_PREFIX } from "./inbox/context";
export { inboxStore, type SavedSearch, type UndoEntry, useInbox } from "./inbox/inboxStore";
export { draggedThreadIds, dropOnLabel, labelFromMenu, THREAD_DRAG_TYPE } from "./inbox/labels";
export { useTriage } from "./inbox/useTriage";
export { ThreadList } from "./list/ThreadList";
export { Toolbar as ListToolbar } from "./list/Toolbar";
export { useSidebarCounts } from "./list/useSidebarCounts";
export {
  AttachmentFetchError,
  type AttachmentFile,
  type MailProvider,
  type OutgoingMail,
  type SendOptions,
} from "./provider";
export {
  prefetchThread,
  useMail,
  useMailChanges,
  useThread,
  useThreadList,
  useThreadMails,
} from "./queries/hooks";
export { useOutlookFolderTree } from "./queries/warmUp";
export { SearchPane } from "./search/SearchPane";
export { currentSearchQuery, useSearchStore } from "./search/searchStore";
export { MailService, ThreadService } from "./services";
export {
  deleteDraftAttachments,
  loadDraftAttachments,
  saveDraftAttachments,
  storedDraftAttachments,
} from "./stores/draftAttachments";
export { draftRepo, resetDraftsStoreForTest, useDrafts } from "./stores/drafts";
export { labelsStore, useLabels } from "./stores/labels";
export { useCategories, useCreateLabel } from "./stores/labelSync";
export { hydrateRemindersFromServer, reminderRepo, useReminders } from "./stores/reminders";
export * from "./types";
