// The records in which the interface holds mail. They are plain JSON: field names are the names on
// the wire and in local storage, and are never renamed. Times are ISO 8601 UTC strings in the one
// form the client writes ("2026-03-01T09:30:00.000Z"), so comparing them as strings sorts them.

import type { AiSummary, MessageId, Participant, SerializedAttachment, ThreadId } from "../engine";

// ThreadId: "kind:connection:providerId" for service mail, "udraft-thr-…" for local drafts,
// "thr-001" for demo mail. MessageId: like it, "udraft-mail-…" for drafts, "m-001" for demo mail.
export type { AiSummary, MessageId, Participant, SerializedAttachment, ThreadId };

export const threadId = (id: string): ThreadId => id as ThreadId;
export const messageId = (id: string): MessageId => id as MessageId;

/** ISO 8601 UTC time text. */
export type IsoTime = string;

/** Account id of every demo record. */
export const DEMO_ACCOUNT_ID = "acc-default";

export const MESSAGE_STATUSES = ["unread", "read", "archived", "trashed", "spam"] as const;
/** Only "unread" and "read" messages are in the inbox; the others were moved by the user. */
export type MessageStatus = (typeof MESSAGE_STATUSES)[number];

export interface Attachment {
  /** Unique within its message. */
  id: string;
  filename: string;
  /** May be empty. */
  mimeType: string;
  /** 0 when unknown. */
  sizeBytes: number;
  isInline?: boolean;
  /** The MIME Content-ID that `cid:` references in `bodyHtml` point to. */
  contentId?: string;
  downloadUrl?: string;
  dataUrl?: string;
  objectUrl?: string;
}

export interface OutlookMeetingMeta {
  meetingMessageType?: string;
  startDateTime?: { dateTime: string; timeZone?: string };
  endDateTime?: { dateTime: string };
  locationDisplay?: string;
}

export interface MessageMeta {
  outlook?: OutlookMeetingMeta;
  [key: string]: unknown;
}

export interface Message {
  id: MessageId;
  accountId: string;
  threadId: ThreadId;
  from: Participant;
  to: Participant[];
  cc: Participant[];
  bcc: Participant[];
  subject: string;
  /** May be empty. */
  bodyHtml: string;
  bodyText: string;
  /** Inline images included. */
  attachments: Attachment[];
  receivedAt: IsoTime;
  status: MessageStatus;
  /** Label paths and the special markers ("newsletter", "automated", "vip", "draft", "SENT", "scheduled"). */
  labels: string[];
  aiSummary: AiSummary | null;
  reminderId: string | null;
  /** Always empty in this client. */
  readReceipts: unknown[];
  /** "synced" for everything the client receives. */
  syncStatus: string;
  messageMeta: MessageMeta | null;
}

export type UserActionType = "replied" | "forwarded";
export type SearchSnippetSource = "subject" | "from" | "body" | "attachment";

/** The conversation summary every list shows. */
export interface Thread {
  id: ThreadId;
  /** Mailbox connection id; "acc-default" for demo data; an Account id for local drafts. */
  accountId: string;
  subject: string;
  /** Ascending by time; the last is the latest message. Missing means 0 messages. */
  mailIds: MessageId[];
  participants: Participant[];
  lastActiveAt: IsoTime;
  aiSummary: AiSummary | null;
  hasAttachments: boolean;
  isMuted: boolean;
  /** May be absent in service summaries: then read the latest message. */
  latestStatus?: MessageStatus;
  latestLabels?: string[];
  latestFrom: Participant;
  /** Whitespace collapsed, trimmed, first 200 characters. */
  latestSnippet: string;
  /** Service summaries only. */
  folder?: ListFolderId;
  userActionType?: UserActionType;
  /** Only in the service's single-thread answer. */
  messages?: Message[];
  searchSnippet?: string;
  searchSnippetSource?: SearchSnippetSource;
  searchHitCount?: number;
}

export const STANDARD_FOLDER_IDS = ["inbox", "sent", "drafts", "archive", "trash", "spam"] as const;
export type StandardFolderId = (typeof STANDARD_FOLDER_IDS)[number];

/** Values of the thread list's `folder` parameter; the two "_nested" ids exist for Outlook only. */
export const LIST_FOLDER_IDS = [
  ...STANDARD_FOLDER_IDS,
  "inbox_nested",
  "outlook_mailbox_nested",
] as const;
export type ListFolderId = (typeof LIST_FOLDER_IDS)[number];

export interface Folder {
  id: StandardFolderId;
  name: string;
  /** The same word as the id. */
  type: StandardFolderId;
}

export interface OutlookFolderNode {
  listFolder: ListFolderId;
  /** Outlook folder id to pass as subfolder restriction. */
  graphFolderIdForFilter: string | null;
  children: OutlookFolderNode[];
}

export interface OutlookFolderTree {
  folders: OutlookFolderNode[];
  /** True while the service is still rebuilding the tree. */
  refreshing: boolean;
}

export type SplitId = "split-important" | "split-vip";

/** A smart view; the client never evaluates `rule`, it only shows it. */
export interface Split {
  id: SplitId;
  name: string;
  icon: string;
  color: string;
  rule: string;
}

export const SPLITS: readonly Split[] = [
  {
    id: "split-important",
    name: "Inbox",
    icon: "inbox",
    color: "#14b8a6",
    rule: "ai:category=person",
  },
  { id: "split-vip", name: "VIP", icon: "star", color: "#ffb454", rule: "label:vip" },
];

/** The mailId of a "mail-removed" event that means: the mailbox changed, refresh everything. */
export const SYNC_MAIL_ID = "__sync__";

export type MailChangeEvent =
  | { type: "mail-added"; mail: Message }
  | { type: "mail-updated"; mail: Message }
  | { type: "thread-updated"; thread: Thread }
  | { type: "mail-removed"; mailId: MessageId | typeof SYNC_MAIL_ID };
