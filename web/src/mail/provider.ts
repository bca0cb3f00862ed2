// What every mail source offers the screens. The service's mailboxes and the built-in demo both
// speak it; the four operations only the service has are optional, and callers test for them.

import type { SpamNewsletterReport } from "../engine";
import type {
  Attachment,
  Folder,
  MailChangeEvent,
  Message,
  MessageId,
  Participant,
  SerializedAttachment,
  Thread,
  ThreadId,
} from "./types";

export type { SpamNewsletterReport };

export interface OutgoingMail {
  to: Participant[];
  cc: Participant[];
  bcc: Participant[];
  subject: string;
  bodyHtml: string;
  bodyText: string;
  inReplyToMailId?: string;
  forwardSourceMailId?: string;
  attachments?: Attachment[];
}

export interface SendOptions {
  /** The composers always send "now"; sending later is a delay the client keeps. */
  mode: "now" | "scheduled";
  scheduledAt: string | null;
  /** Already converted; when absent the composer attachments are converted in order. */
  serializedAttachments?: SerializedAttachment[];
}

export interface ThreadListOptions {
  connectionId?: string;
  outlookSubfolderId?: string;
  /** The `lastActiveAt` of the last thread of the previous page. */
  before?: string;
}

export type MailListener = (event: MailChangeEvent) => void;

/** An attachment's bytes and the type the source gave them (may be empty). */
export interface AttachmentFile {
  blob: Blob;
  responseType: string;
}

/** Fetching an attachment failed: `status` is the answer's HTTP status, 0 for no answer. */
export class AttachmentFetchError extends Error {
  override readonly name = "AttachmentFetchError";
  constructor(
    readonly status: number,
    message = `HTTP ${status}`,
  ) {
    super(message);
  }
}

export interface MailProvider {
  readonly kind: "backend" | "demo";
  listFolders(): Promise<Folder[]>;
  fetchThreads(folder: string, limit?: number, options?: ThreadListOptions): Promise<Thread[]>;
  fetchThread(id: ThreadId | string): Promise<Thread>;
  fetchThreadMails?(id: ThreadId | string): Promise<Message[]>;
  fetchMail(id: MessageId | string): Promise<Message>;
  refetchMailContent(id: MessageId | string): Promise<Message>;
  /** The file of one attachment; `inline` asks for the preview form (same bytes, shown in place). */
  getAttachment(
    messageId: MessageId | string,
    attachmentId: string,
    options?: { inline?: boolean },
  ): Promise<AttachmentFile>;
  searchThreads?(query: string, options?: { limit?: number }): Promise<Thread[]>;
  searchThreadsDeep?(
    query: string,
    options?: { connectionId?: string; limit?: number },
  ): Promise<Thread[]>;
  backfillAttachmentText?(options?: {
    connectionId?: string;
    limit?: number;
  }): Promise<{ extracted: number }>;
  sendMail(mail: OutgoingMail, attachments?: Attachment[], options?: SendOptions): Promise<Message>;
  markRead(id: MessageId | string, read: boolean): Promise<void>;
  archive(threadId: ThreadId | string): Promise<void>;
  trash(threadId: ThreadId | string): Promise<void>;
  spam(threadId: ThreadId | string): Promise<void>;
  restoreToInbox(threadId: ThreadId | string): Promise<void>;
  spamNewsletter(threadId: ThreadId | string): Promise<SpamNewsletterReport>;
  addLabel(id: MessageId | string, label: string): Promise<void>;
  removeLabel(id: MessageId | string, label: string): Promise<void>;
  subscribeToChanges(listener: MailListener): () => void;
}
