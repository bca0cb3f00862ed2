// The first-import run: follows the service's first synchronisation of a new connection in the
// import overlay, then the calendar (Outlook) and the caches, and always closes the overlay.

import type { QueryClient } from "@tanstack/react-query";

import { call, importRun, type MailProvider } from "../../engine";
import { listConnections, readOutlookEvents } from "../../service/api";
import type { QueryKind } from "../../service/queryKeys";
import type { Connection } from "../../service/records";
import { connecting, type MailboxImport } from "../connectStore";
import { importStep, pickConnection, startTracker } from "./importProgress";

// After an import the lists are fetched again at once; single threads when next shown.
const REFETCHED_KINDS: ReadonlySet<unknown> = new Set<QueryKind>(["calendar", "threads", "mail"]);
const STALE_KINDS: readonly QueryKind[] = ["thread", "thread-mails"];

export interface ImportDeps {
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  listConnections: () => Promise<Connection[]>;
  /** The calendar answer's body; throws on any failure. */
  fetchOutlookCalendar: (range: { start: string; end: string }) => Promise<unknown>;
  refreshCaches: () => Promise<void>;
}

// A request that never answers must not hold the run past its own time limit: a poll round is
// given up (and retried after the wait), the calendar counts as not loaded.
const POLL_REQUEST_LIMIT_MS = 30_000;
const CALENDAR_REQUEST_LIMIT_MS = 60_000;

export function cacheRefresher(queryClient: QueryClient): () => Promise<void> {
  return async () => {
    await queryClient
      .refetchQueries({ predicate: (query) => REFETCHED_KINDS.has(query.queryKey[0]) })
      .catch(() => undefined);
    await Promise.all(
      STALE_KINDS.map((kind) =>
        queryClient.invalidateQueries({ queryKey: [kind], refetchType: "none" }),
      ),
    );
  };
}

export function serviceImportDeps(queryClient: QueryClient): ImportDeps {
  return {
    now: () => Date.now(),
    sleep: (ms) => new Promise((resume) => setTimeout(resume, ms)),
    listConnections: () => listConnections(AbortSignal.timeout(POLL_REQUEST_LIMIT_MS)),
    fetchOutlookCalendar: (range) =>
      readOutlookEvents(range, AbortSignal.timeout(CALENDAR_REQUEST_LIMIT_MS)),
    refreshCaches: cacheRefresher(queryClient),
  };
}

function show(patch: Partial<MailboxImport>): void {
  connecting().updateMailboxImport(patch);
}

/** Polls until the first import is over; false when the time limit ran out. */
async function followFirstSync(
  provider: MailProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<boolean> {
  const { pollIntervalMs, importLimitMs } = importRun;
  let tracker = startTracker(deps.now());
  for (;;) {
    let connections: Connection[] | null = null;
    try {
      connections = await deps.listConnections();
    } catch {
      // A failed round is retried after the wait.
    }
    if (connections !== null) {
      const connection = pickConnection(connections, provider, connectionId);
      const round = call("import.round", {
        tracker,
        ...(connection === undefined ? {} : { connection }),
        provider,
        now: deps.now(),
      });
      tracker = round.tracker;
      show({
        phase: round.phase,
        progress: round.progress,
        ...(round.stats === undefined ? {} : { stats: round.stats }),
      });
      if (round.finished) return true;
    }
    await deps.sleep(pollIntervalMs);
    if (deps.now() - tracker.startedAt >= importLimitMs) return false;
  }
}

async function syncOutlookCalendar(deps: ImportDeps): Promise<void> {
  show(importStep("calendar"));
  try {
    const body = await deps.fetchOutlookCalendar(
      call("import.calendarWindow", { now: deps.now() }),
    );
    show(call("import.calendarDone", { body: body ?? null }));
  } catch {
    show(importStep("calendarFailed"));
  }
}

async function run(
  provider: MailProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<void> {
  connecting().openMailboxImport(provider);
  try {
    show(importStep("sync"));
    if (!(await followFirstSync(provider, connectionId, deps))) {
      throw new Error("first import did not finish in time");
    }
    if (provider === "outlook") await syncOutlookCalendar(deps);
    show(importStep("cache"));
    await deps.refreshCaches().catch(() => undefined);
    show(importStep("done"));
    await deps.sleep(importRun.donePauseMs);
  } catch (error) {
    console.warn("[tarvel] mailbox-import faalde", error);
    show({ ...importStep("failed"), stats: undefined });
    await deps.sleep(importRun.failedPauseMs);
  } finally {
    connecting().closeMailboxImport();
  }
}

let running: Promise<void> | null = null;

/** Runs the import overlay for a connection; a second call while one runs joins the first. */
export function importMailbox(
  provider: MailProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<void> {
  running ??= run(provider, connectionId, deps).finally(() => {
    running = null;
  });
  return running;
}
