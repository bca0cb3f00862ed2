// The shapes the engine reads and answers. They are the fields the engine needs, so the full mail
// records (src/mail/types.ts) fit wherever these are asked for.

export interface Participant {
  email: string;
  name?: string;
}

export interface AiSummary {
  text: string;
  confidence: number;
}

/** The fields of a Message that the thread summary reads. */
export interface SummaryMessage {
  id: string;
  accountId?: string;
  threadId?: string;
  from: Participant;
  to?: Participant[];
  subject?: string;
  bodyText?: string;
  attachments?: readonly unknown[];
  /** ISO time in any form a service sends; compared as the instant it names. */
  receivedAt: string;
  status?: string;
  labels?: string[];
}

/** The fields of an existing summary that a rebuilt one keeps. */
export interface ExistingSummary {
  id?: string;
  accountId?: string;
  subject?: string;
  aiSummary?: AiSummary | null;
  isMuted?: boolean;
  folder?: string;
  userActionType?: string;
}

/** A thread summary as the engine builds it (times in the canonical form). */
export interface ThreadSummary {
  id: string;
  accountId: string;
  subject: string;
  mailIds: string[];
  participants: Participant[];
  lastActiveAt: string;
  aiSummary: AiSummary | null;
  hasAttachments: boolean;
  isMuted: boolean;
  latestStatus?: string;
  latestLabels?: string[];
  latestFrom: Participant;
  latestSnippet: string;
  folder?: string;
  userActionType?: string;
}

/** The fields of an Account that the mailbox rules read. */
export interface MailboxAccount {
  id: string;
  email?: string;
  displayName?: string;
  providerConnectionId?: string | null;
}

/** The fields of a Thread that the mailbox scopes read. */
export interface ScopedThread {
  id: string;
  accountId: string;
}

export interface LabelMarkers {
  newsletter: boolean;
  automated: boolean;
  /** newsletter or automated */
  bulk: boolean;
  /** "vip" or a label under "vip/" */
  vip: boolean;
  draft: boolean;
  /** "SENT" */
  sent: boolean;
  scheduled: boolean;
}

export interface AttachmentToSerialize {
  filename: string;
  mimeType?: string;
  isInline?: boolean;
  contentId?: string;
}

export type { SerializedAttachment } from "../mail/types";
