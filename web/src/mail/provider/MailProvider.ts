// What every mail source offers the screens. The demo answers from the engine's demo mailbox; the
// backend speaks the service's /mail protocol for connected Gmail and Outlook mailboxes.

import type { MailChangeEvent, ThreadSummary } from "../../engine";

export interface FetchThreadsOptions {
  connectionId?: string;
  outlookSubfolderId?: string;
  /** Only threads last active before this time (the next page). */
  before?: string;
}

export type ChangeListener = (event: MailChangeEvent) => void;

export interface MailProvider {
  /** "demo", or the provider kind and connection the answers come from; part of every query key. */
  readonly scope: () => string;
  /** False while there is no mailbox to read (a connected one still being set up). */
  readonly ready: () => boolean;
  fetchThreads: (
    folder: string,
    limit?: number,
    options?: FetchThreadsOptions,
  ) => Promise<ThreadSummary[]>;
  markRead: (messageId: string, read: boolean) => Promise<void>;
  /** Returns the function that unsubscribes. */
  subscribeToChanges: (listener: ChangeListener) => () => void;
}

export type ProviderErrorCode =
  "NOT_FOUND" | "API_ERROR" | "AUTH_ERROR" | "UNSUPPORTED_PROVIDER" | "PERMISSION_DENIED";

export class ProviderError extends Error {
  override readonly name = "ProviderError";
  readonly code: string;

  constructor(message: string, code: string) {
    super(message);
    this.code = code;
  }
}
