// The interface's one door to the engine: load it once at boot, then call its functions
// synchronously through the typed wrappers below.

import engineWasmUrl from "../../generated/tarvel-engine.wasm?url";
import { engineCall, engineCallBytes, setEngineModule } from "./module";
import type {
  AccentSwatch,
  Account,
  AccountsState,
  AccountSyncResult,
  AfterDisconnectResult,
  AttachmentToSerialize,
  CachedQueryInfo,
  Category,
  CredentialField,
  ExistingSummary,
  HourRange,
  Identity,
  ImportConnection,
  ImportConstants,
  ImportRound,
  ImportStep,
  ImportTracker,
  LabelMarkers,
  Language,
  LoadedSettings,
  MailboxAccount,
  MailConnection,
  MailProvider,
  MailSyncResponse,
  QueryCacheConstants,
  ResolvedAppearance,
  ScopedThread,
  SerializedAttachment,
  Settings,
  SettingsSection,
  SummaryMessage,
  SyncResultText,
  TextValues,
  ThreadSummary,
  ToastText,
} from "./types";

export { engineCall, engineCallBytes, EngineError, engineModuleLoaded } from "./module";
export { randomBase36 } from "./random";
export type * from "./types";

let loading: Promise<void> | null = null;

/** Loads the WebAssembly engine; later calls share the first load (a failed load may be retried). */
export function loadEngine(): Promise<void> {
  // The .wasm goes by its built (hashed) name; the browser compiles it while it downloads.
  loading ??= import("../../generated/tarvel-engine.mjs")
    .then((module) => module.default({ locateFile: () => engineWasmUrl }))
    .then(setEngineModule)
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

export const engineVersion = (): string =>
  engineCall<{ version: string }>("engine.version").version;

// Mail records.

/** The summary of a thread from its messages; `existing` lends subject, aiSummary, isMuted, ids. */
export const threadSummary = (
  messages: readonly SummaryMessage[],
  existing?: ExistingSummary | null,
): ThreadSummary =>
  engineCall("mail.threadSummary", existing ? { messages, existing } : { messages });

/** The connection id inside a service id; null for drafts, demo ids and other kinds. */
export const connectionIdOf = (id: string): string | null =>
  engineCall("mail.connectionIdOf", { id });

export const inActiveMailboxScope = (
  thread: ScopedThread,
  activeAccountId: string,
  accounts: readonly MailboxAccount[],
): boolean =>
  engineCall("mail.inActiveMailboxScope", {
    thread: { id: thread.id, accountId: thread.accountId },
    activeAccountId,
    accounts,
  });

export const inLinkedMailboxScope = (
  thread: ScopedThread,
  accounts: readonly MailboxAccount[],
): boolean =>
  engineCall("mail.inLinkedMailboxScope", {
    thread: { id: thread.id, accountId: thread.accountId },
    accounts,
  });

/** The accounts with a mailbox connection, or all of them when none has one. */
export const linkedMailboxes = <A extends MailboxAccount>(accounts: readonly A[]): A[] =>
  engineCall("mail.linkedMailboxes", { accounts });

export const accountShortLabel = (account: MailboxAccount): string =>
  engineCall("mail.accountShortLabel", { account });

/** The list folder a view reads; `browseFolder` serves "outlook-inbox-subfolders". */
export const folderForView = (view: string, browseFolder?: string): string =>
  engineCall("mail.folderForView", browseFolder === undefined ? { view } : { view, browseFolder });

export const acceptsSubfolderRestriction = (folder: string): boolean =>
  engineCall("mail.acceptsSubfolderRestriction", { folder });

export const labelUnder = (label: string, path: string): boolean =>
  engineCall("mail.labelUnder", { label, path });

export const labelMarkers = (labels: readonly string[]): LabelMarkers =>
  engineCall("mail.labelMarkers", { labels });

/** The calm notice for an Outlook throttling error text, or null. */
export const throttleMessage = (text: string): string | null =>
  engineCall("mail.throttleMessage", { text });

/** The throttle notice, else the trimmed message when not empty, else the fallback. */
export const errorText = (message: string, fallback: string): string =>
  engineCall("mail.errorText", { message, fallback });

export const serializeAttachment = (
  bytes: Uint8Array,
  attachment: AttachmentToSerialize,
): SerializedAttachment => engineCallBytes("mail.serializeAttachment", bytes, attachment);

// Times: every time the client writes is in the canonical form "2026-12-15T09:30:00.000Z".

export const formatTime = (ms: number): string => engineCall("time.format", { ms });

/** Milliseconds of an ISO time; throws EngineError "invalid_time" for anything else. */
export const parseTime = (time: string): number => engineCall("time.parse", { time });

export const canonicalTime = (time: string): string => engineCall("time.canonical", { time });

// Client-made ids: prefix-ms, or prefix-ms-random with random base-36 characters.

export const makeId = (prefix: string, ms: number, random = ""): string =>
  engineCall("ids.make", { prefix, ms, random });

// Settings: the stored record and the rules its screens keep.

export const settingsDefaults = (): Settings => engineCall("settings.defaults");

/** A stored state of an older storage version brought up to the current one. */
export const migrateSettings = (state: unknown, version: number): Partial<Settings> =>
  engineCall("settings.migrate", { state, version });

/** The record from stored `{state, version}` text; null or unreadable text gives the defaults. */
export const loadSettings = (text: string | null): LoadedSettings =>
  engineCall("settings.load", text === null ? {} : { text });

/** The record with its four integration credentials taken out (for the credential store). */
export const splitCredentials = (
  settings: Settings,
): { settings: Settings; credentials: Partial<Record<CredentialField, string>> } =>
  engineCall("settings.splitCredentials", { settings });

/** Sets the start or end hour keeping start < end; without `set` repairs the range as shown. */
export const hourRange = (range: HourRange, set?: "start" | "end", value?: number): HourRange =>
  engineCall("settings.hourRange", set === undefined ? range : { ...range, set, value });

/** Sets warn or urgent days keeping warn <= urgent; without `set` repairs them as shown. */
export const waitingDays = (
  reminders: Settings["reminders"],
  set?: "warn" | "urgent",
  value?: number,
): Settings["reminders"] =>
  engineCall("settings.waitingDays", set === undefined ? { reminders } : { reminders, set, value });

export const roundUndoSendMs = (ms: number): number => engineCall("settings.undoSendMs", { ms });

/** The privacy section with `patch` merged and cacheSummariesDays made a whole number 0..365. */
export const mergePrivacy = (
  privacy: Settings["privacy"],
  patch: Partial<Record<keyof Settings["privacy"], unknown>>,
): Settings["privacy"] => engineCall("settings.setPrivacy", { privacy, patch });

export const toggleWorkday = (workdays: readonly number[], day: number): number[] =>
  engineCall("settings.toggleWorkday", { workdays, day });

/** `random`: four base-36 characters for the new id. */
export const addCategory = (
  categories: readonly Category[],
  name: string,
  color: string,
  now: number,
  random: string,
): { categories: Category[]; category: Category } =>
  engineCall("settings.addCategory", { categories, name, color, now, random });

export const updateCategory = (
  categories: readonly Category[],
  id: string,
  patch: Partial<Category>,
): Category[] => engineCall("settings.updateCategory", { categories, id, patch });

export const removeCategory = (categories: readonly Category[], id: string): Category[] =>
  engineCall("settings.removeCategory", { categories, id });

export const reorderCategories = (
  categories: readonly Category[],
  ids: readonly string[],
): Category[] => engineCall("settings.reorderCategories", { categories, ids });

export const resetSettingsSection = (settings: Settings, section: SettingsSection): Settings =>
  engineCall("settings.resetSection", { settings, section });

export const resetAllSettings = (): Settings => engineCall("settings.resetAll");

/** Theme, density and accent tokens to publish; `systemPrefersLight` null when unknown. */
export const resolveAppearance = (
  appearance: Partial<Settings["appearance"]>,
  systemPrefersLight: boolean | null,
): ResolvedAppearance =>
  engineCall(
    "settings.appearance",
    systemPrefersLight === null ? { appearance } : { appearance, systemPrefersLight },
  );

export const accentSwatches = (): AccentSwatch[] => engineCall("settings.accentSwatches");

/** Index of the swatch the colour matches (trimmed, any case), or null. */
export const accentSwatchIndex = (color: string): number | null =>
  engineCall("settings.accentSwatch", { color });

// Texts.

/** The text of `key` in `language`, else in Dutch, else the key; placeholders filled once. */
export const translate = (key: string, values?: TextValues, language: Language = "nl"): string =>
  engineCall("i18n.translate", values ? { key, values, language } : { key, language });

// Accounts: `random` is 4 base-36 characters for each account a call may create.

/** The list a new installation starts with: the placeholder account, active. */
export const accountsDefaults = (): AccountsState => engineCall("accounts.defaults");

/** The readable accounts of a stored state (any shape), else the defaults; `dropped` counts the rest. */
export const loadAccounts = (state: unknown): AccountsState & { dropped: number } =>
  engineCall("accounts.load", { state });

export const addAccount = (
  state: AccountsState,
  fields: { email: string; displayName?: string; color?: string; makeActive?: boolean },
  now: number,
  random: string,
): AccountsState & { account: Account } =>
  engineCall("accounts.add", { ...state, ...fields, now, random });

/** Refused (same state back) when it is the only account; the first one left becomes active. */
export const removeAccount = (state: AccountsState, id: string): AccountsState =>
  engineCall("accounts.remove", { ...state, id });

/** The account whose id is active, else the first; null for an empty list. */
export const activeAccount = (state: AccountsState): Account | null =>
  engineCall("accounts.active", state);

/** The accounts made to follow the connections; `random` holds 4 characters per connection. */
export const syncAccounts = (
  state: AccountsState,
  connections: readonly MailConnection[],
  realProvider: string,
  identity: Identity,
  now: number,
  random: string,
): AccountSyncResult =>
  engineCall("accounts.sync", {
    ...state,
    connections: connections.map(connectionFields),
    realProvider,
    identity,
    now,
    random,
  });

/** The accounts and provider setting after the service removed a connection. */
export const accountsAfterDisconnect = (
  state: AccountsState,
  connection: MailConnection,
  remaining: readonly MailConnection[],
  realProvider: string,
): AfterDisconnectResult =>
  engineCall("accounts.afterDisconnect", {
    ...state,
    ...(connection.id === undefined ? {} : { connectionId: connection.id }),
    connection: { provider: connection.provider, email: connection.email },
    remaining: remaining.map(connectionFields),
    realProvider,
  });

/** "merged" or the connection id of the mailbox a stored reminders/agenda scope means. */
export const mailboxScope = (accounts: readonly Account[], stored?: string | null): string =>
  engineCall(
    "accounts.scope",
    stored === undefined || stored === null ? { accounts } : { accounts, stored },
  );

/** Linked to a listed connection by id or by provider:address. */
export const isAccountLinked = (
  account: Account,
  connections: readonly MailConnection[],
): boolean =>
  engineCall("accounts.isLinked", { account, connections: connections.map(connectionFields) });

/** "<display name or address> (<provider>)" */
export const connectionLabel = (connection: MailConnection): string =>
  engineCall("accounts.connectionLabel", { connection: connectionFields(connection) });

/** The toast after a manual sync; `folderCounts` is the debug answer, or failed. */
export const syncResultText = (
  provider: MailProvider,
  response: MailSyncResponse,
  folderCounts?: { counts: unknown } | { failed: true },
): SyncResultText =>
  engineCall("accounts.syncResult", {
    provider,
    response,
    ...(folderCounts === undefined
      ? {}
      : "failed" in folderCounts
        ? { folderCountsFailed: true }
        : { folderCounts: folderCounts.counts }),
  });

export const syncFailureText = (provider: MailProvider, message: string): ToastText =>
  engineCall("accounts.syncFailure", { provider, message });

// Only the fields the rules read cross the bridge (a connection carries sync progress too).
function connectionFields(c: MailConnection): MailConnection {
  const out: MailConnection = { provider: c.provider, email: c.email };
  if (typeof c.id === "string") out.id = c.id;
  if (typeof c.displayName === "string") out.displayName = c.displayName;
  return out;
}

// The persisted query cache.

export const queryCacheConstants = (): QueryCacheConstants => engineCall("queryCache.constants");

export const persistedQueryKinds = (): string[] => engineCall("queryCache.persistedKinds");

/** Positions, in cache order, of the queries to write to disk (successful, persisted kind, <= 500). */
export const selectQueriesForDisk = (
  queries: readonly CachedQueryInfo[],
  excludeKinds: readonly string[] = [],
): number[] =>
  engineCall<{ indexes: number[] }>("queryCache.select", { queries, excludeKinds }).indexes;

/** A stored record of the current version, at most 14 days old, with a list of entries. */
export const queryCacheRestorable = (record: unknown, now: number): boolean =>
  engineCall("queryCache.restorable", { record: record ?? null, now });

// The first import of a new mailbox: one poll round of the service's connection list at a time.

export const importConstants = (): ImportConstants => engineCall("import.constants");

/** One poll round; `connection` undefined when the service did not list it. */
export const importRound = (
  tracker: ImportTracker,
  connection: ImportConnection | undefined,
  provider: MailProvider,
  now: number,
): ImportRound =>
  engineCall("import.round", {
    tracker,
    ...(connection === undefined ? {} : { connection: importFields(connection) }),
    provider,
    now,
  });

/** Position of the connection a run follows: the given id, else the first of the provider. */
export const importConnectionIndex = (
  connections: readonly ImportConnection[],
  provider: MailProvider,
  connectionId: string | null,
): number | null =>
  engineCall("import.pickConnection", {
    connections: connections.map((c) => ({ id: c.id, provider: c.provider })),
    provider,
    ...(connectionId === null ? {} : { connectionId }),
  });

/**
 * Position of the connection whose unfinished first import to follow again after a restart
 * (synced within two hours or never, not everything imported), or null.
 */
export const resumableConnectionIndex = (
  connections: readonly ImportConnection[],
  now: number,
): number | null => engineCall("import.resumableConnection", { connections, now });

/** Local midnight 14 days back to the last millisecond 120 days ahead, as ISO texts in UTC. */
export const importCalendarWindow = (now: number): { start: string; end: string } =>
  engineCall("import.calendarWindow", { now });

/** The step after the calendar answered: "<n> agenda-items", a body that is no list counts 0. */
export const importCalendarDone = (body: unknown): ImportStep & { stats: string } =>
  engineCall("import.calendarDone", { body: body ?? null });

export const importProviderLabel = (provider: MailProvider): string =>
  engineCall("import.providerLabel", { provider });

// Only the fields the rule reads cross the bridge.
function importFields(c: ImportConnection): ImportConnection {
  return {
    initialSyncCompletedAt: c.initialSyncCompletedAt ?? null,
    initialSyncMessagesDone: c.initialSyncMessagesDone ?? null,
    initialSyncMessagesTotal: c.initialSyncMessagesTotal ?? null,
  };
}
