// What a thread action needs to know about the window it runs in. The app owns navigation; the
// list and the action bar hand its view, selection and list in through this record.

import type { QueryClient } from "@tanstack/react-query";

export interface TriageContext {
  client: QueryClient;
  /** The active view ("inbox", "archive", …). */
  view: string;
  /** The folder the shown list reads; an undo puts threads back there. */
  folder: string;
  /** The ids of the list as shown, in order. */
  visibleIds: () => string[];
  selectedThreadId: () => string | null;
  selectThread: (id: string | null) => void;
}

export const DRAFT_THREAD_PREFIX = "udraft-thr-";
export const isLocalDraft = (threadId: string) => threadId.startsWith(DRAFT_THREAD_PREFIX);

/** Views in which a label files the thread away. */
export const isInboxView = (view: string) =>
  view === "inbox" || view === "outlook-inbox-subfolders";
