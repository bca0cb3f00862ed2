// The interface's one door to the engine: load it once at boot, then call its functions
// synchronously through the typed wrappers below.

import { engineCall, engineCallBytes, setEngineModule } from "./module";
import type {
  AccentSwatch,
  AttachmentToSerialize,
  Category,
  CredentialField,
  ExistingSummary,
  HourRange,
  LabelMarkers,
  Language,
  LoadedSettings,
  MailboxAccount,
  ResolvedAppearance,
  ScopedThread,
  SerializedAttachment,
  Settings,
  SettingsSection,
  SummaryMessage,
  TextValues,
  ThreadSummary,
} from "./types";

export { engineCall, engineCallBytes, EngineError, engineModuleLoaded } from "./module";
export type * from "./types";

let loading: Promise<void> | null = null;

/** Loads the WebAssembly engine; later calls share the first load (a failed load may be retried). */
export function loadEngine(): Promise<void> {
  loading ??= import("../../generated/tarvel-engine.mjs")
    .then((module) => module.default())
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
