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

// Settings: the user's preference record as stored.

export interface Signature {
  id: string;
  name: string;
  body: string;
  [layout: string]: unknown;
}

export interface Category {
  id: string;
  name: string;
  color: string;
}

export interface Settings {
  account: {
    displayName: string;
    email: string;
    signature: string;
    signatures: Signature[];
    defaultSignatureId: string;
    defaultSignatureIdByMailbox?: Record<string, string>;
  };
  compose: {
    undoSendMs: number;
    defaultFrom: string;
    smartCompose: boolean;
    defaultMeetingMinutes: number;
  };
  ai: {
    autoSummarize: boolean;
    instantReply: boolean;
    autoDrafts: boolean;
    autoReminders: "off" | "external" | "ai-detect" | "all";
    autoLabels: boolean;
    confidenceThreshold: number;
    showAiExplanations: boolean;
    voiceModeEnabled: boolean;
    writingTone: "formeel" | "zakelijk" | "vriendelijk" | "informeel";
    writingLength: "kort" | "middel" | "lang" | "uitgebreid";
    awaitingReplyLearning: boolean;
    suggestFollowUpNudge: boolean;
  };
  reminders: {
    defaultCondition: "ifNoReply" | "always";
    followUpDays: number;
    triggerLoopSeconds: number;
    waitingSortByUrgency: boolean;
    waitingWarnDays: number;
    waitingUrgentDays: number;
    /** "merged" or a mailbox connection id. */
    mailboxScope: string;
  };
  categories: Category[];
  appearance: {
    theme: ThemeSetting;
    density: Density;
    accentColor: string;
    sidebarCollapsed: boolean;
  };
  calendar: {
    viewMode: "day" | "workweek" | "week";
    weekStartsOn: 0 | 1;
    /** Weekday numbers, 0 = Sunday, sorted ascending. */
    workdays: number[];
    dayStartHour: number;
    dayEndHour: number;
    eventColorById: Record<string, string>;
    agendaScope: string;
  };
  privacy: {
    zeroDayRetention: boolean;
    trainStyleProfile: boolean;
    cacheSummariesDays: number;
    externalAiProviderAllowed: boolean;
    blockTrackingPixels: boolean;
    warnOnReplyAll: boolean;
    attachmentCardPreview: "icon" | "preview" | "blurred";
    pgpEncryption: boolean;
    pgpKeyImported: boolean;
  };
  notifications: {
    enabled: boolean;
    level: "all" | "workHours" | "vip" | "none";
    unreadBadge: boolean;
    workStartHour: number;
    workEndHour: number;
    focusMode: boolean;
  };
  integrations: {
    slackEnabled: boolean;
    slackChannel: string;
    slackWebhookUrl: string;
    taskProvider: string;
    taskProviderApiKey: string;
    linearApiKey: string;
    linearTeamId: string;
    mailScheduleDestination: string;
    icalFeeds: unknown[];
    crmProvider: string;
    crmApiKey: string;
    teamInboxEnabled: boolean;
    teamInboxAddress: string;
    realProvider: string;
  };
  audio: { send: boolean; receive: boolean; reminder: boolean };
  locale: Language;
  version: number;
}

export type CredentialField =
  "slackWebhookUrl" | "taskProviderApiKey" | "linearApiKey" | "crmApiKey";

export type SettingsSection = Exclude<keyof Settings, "locale" | "version">;
export type ThemeSetting = "system" | "light" | "dark";
export type Density = "comfortable" | "compact";
export type Language = "nl" | "en";

export interface LoadedSettings {
  settings: Settings;
  /** The stored text was migrated or unreadable and should be written back. */
  rewrite: boolean;
}

export interface HourRange {
  start: number;
  end: number;
}

export interface AccentTokens {
  accent: string;
  "accent-hover": string;
  "accent-deep": string;
  "accent-soft": string;
  "accent-faint": string;
  "accent-glow": string;
}

export interface ResolvedAppearance {
  theme: "light" | "dark";
  /** Null when the stored density is no known value (the page keeps its own). */
  density: Density | null;
  /** Null when the stored accent is no "#rrggbb" colour (the previous accent stays). */
  accent: AccentTokens | null;
}

export interface AccentSwatch {
  color: string;
  name: string;
}

/** Placeholder values for translate, by placeholder name. */
export type TextValues = Record<string, string | number | boolean>;

// Accounts: the client's mailboxes and how they follow the service's connections.

export type MailProvider = "gmail" | "outlook";

export interface Account {
  /** "acc-" + ms + "-" + 4 base-36 characters; the placeholder is "acc-personal". */
  id: string;
  email: string;
  displayName: string;
  /** "#rrggbb" */
  color: string;
  providerConnectionId?: string;
  providerType?: MailProvider | "mock";
  connectionStatus?: "connected" | "disconnected";
  /** provider + ":" + address of the linked connection */
  externalAccountId?: string;
}

/** The fields of a service connection the account rules read (the session's Connection fits). */
export interface MailConnection {
  id?: string;
  provider: MailProvider;
  email: string;
  displayName?: string;
}

export interface AccountsState {
  accounts: Account[];
  activeAccountId: string;
}

export interface Identity {
  email: string;
  displayName: string;
}

export interface AccountSyncResult extends AccountsState {
  realProvider: string;
  identity: Identity;
  /** False when nothing differs from the input, so nothing needs writing. */
  changed: boolean;
}

export interface AfterDisconnectResult extends AccountsState {
  realProvider: string;
}

/** The answer of POST /mail/sync/<provider>; counts that are not whole numbers count as 0. */
export interface MailSyncResponse {
  threadsUpserted?: unknown;
  mailsUpserted?: unknown;
  connectionErrors?: readonly { message?: unknown }[];
}

export interface ToastText {
  text: string;
  durationMs: number;
}

export interface SyncResultText extends ToastText {
  /** Fetch GET /mail/debug/folder-counts?provider=outlook and ask again (text is then empty). */
  needsFolderCounts: boolean;
}

export interface CachedQueryInfo {
  key: readonly unknown[];
  status: "success" | "error" | "pending";
}

export interface QueryCacheConstants {
  version: number;
  maxAgeMs: number;
  maxEntries: number;
  saveDelayMs: number;
  database: string;
  databaseVersion: number;
  store: string;
  key: string;
  persistedKinds: string[];
}

// The first import of a new mailbox.

/** The fields of a service connection the import rule reads. */
export interface ImportConnection {
  id?: string;
  provider?: string;
  initialSyncCompletedAt?: string | null;
  initialSyncMessagesDone?: number | null;
  initialSyncMessagesTotal?: number | null;
  lastSyncedAt?: string | null;
}

export interface ImportTracker {
  startedAt: number;
  /** Messages done at the last round. */
  lastDone: number;
  /** Time of the last round in which `done` grew; null while it never did. */
  lastProgressAt: number | null;
}

export interface ImportStep {
  phase: string;
  progress: number;
}

export interface ImportRound extends ImportStep {
  tracker: ImportTracker;
  stats?: string;
  /** The service's first import is over (done or paused); the run moves on. */
  finished: boolean;
}

export type ImportStepName =
  "sync" | "updated" | "calendar" | "calendarDone" | "calendarFailed" | "cache" | "done" | "failed";

export interface ImportConstants {
  pollIntervalMs: number;
  importLimitMs: number;
  stallLimitMs: number;
  donePauseMs: number;
  failedPauseMs: number;
  steps: Record<ImportStepName, ImportStep>;
}
