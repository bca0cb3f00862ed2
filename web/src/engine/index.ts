// The interface's one door to the engine: load it once at boot, then call its functions
// synchronously through the typed wrappers below.

import { engineCall, engineCallBytes, setEngineModule } from "./module";
import type {
  AttachmentToSerialize,
  ExistingSummary,
  LabelMarkers,
  MailboxAccount,
  ScopedThread,
  SerializedAttachment,
  SummaryMessage,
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
