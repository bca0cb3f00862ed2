// The first-import run: follows the service's first synchronisation of a new connection in the
// import overlay, then the calendar (Outlook) and the caches, and always closes the overlay.

import type { QueryClient } from "@tanstack/react-query";

import { serviceBaseUrl } from "../../service/baseUrl";
import { serviceRequest } from "../../service/request";
import { type MailboxImport, ui } from "../ui/UiStore";
import {
  calendarStats,
  calendarWindow,
  IMPORT_LIMIT_MS,
  type ImportConnection,
  type ImportProvider,
  importRound,
  PHASE,
  pickConnection,
  POLL_INTERVAL_MS,
  startTracker,
} from "./importProgress";

const DONE_PAUSE_MS = 420;
const FAILED_PAUSE_MS = 2800;
const REFETCHED_KINDS: ReadonlySet<unknown> = new Set(["calendar", "threads", "mail"]);

export interface ImportDeps {
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  listConnections: () => Promise<ImportConnection[]>;
  /** The calendar answer's body; throws on any failure. */
  fetchOutlookCalendar: (range: { start: string; end: string }) => Promise<unknown>;
  refreshCaches: () => Promise<void>;
}

async function listConnectionsFromService(): Promise<ImportConnection[]> {
  const answer = await serviceRequest<{ items?: unknown }>("/auth/connections");
  return Array.isArray(answer.items) ? (answer.items as ImportConnection[]) : [];
}

async function fetchOutlookCalendarFromService(range: {
  start: string;
  end: string;
}): Promise<unknown> {
  const query = new URLSearchParams(range).toString();
  const response = await fetch(`${serviceBaseUrl()}/calendar/outlook/events?${query}`, {
    credentials: "include",
  });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return (await response.json()) as unknown;
}

export function cacheRefresher(queryClient: QueryClient): () => Promise<void> {
  return async () => {
    await queryClient
      .refetchQueries({ predicate: (query) => REFETCHED_KINDS.has(query.queryKey[0]) })
      .catch(() => undefined);
    await Promise.all(
      ["thread", "thread-mails"].map((kind) =>
        queryClient.invalidateQueries({ queryKey: [kind], refetchType: "none" }),
      ),
    );
  };
}

export function serviceImportDeps(queryClient: QueryClient): ImportDeps {
  return {
    now: () => Date.now(),
    sleep: (ms) => new Promise((resume) => setTimeout(resume, ms)),
    listConnections: listConnectionsFromService,
    fetchOutlookCalendar: fetchOutlookCalendarFromService,
    refreshCaches: cacheRefresher(queryClient),
  };
}

function show(patch: Partial<MailboxImport>): void {
  ui().updateMailboxImport(patch);
}

/** Polls until the first import is over; false when the time limit ran out. */
async function followFirstSync(
  provider: ImportProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<boolean> {
  let tracker = startTracker(deps.now());
  for (;;) {
    let connections: ImportConnection[] | null = null;
    try {
      connections = await deps.listConnections();
    } catch {
      // A failed round is retried after the wait.
    }
    if (connections !== null) {
      const round = importRound(
        tracker,
        pickConnection(connections, provider, connectionId),
        provider,
        deps.now(),
      );
      tracker = round.tracker;
      show({
        phase: round.phase,
        progress: round.progress,
        ...(round.stats === undefined ? {} : { stats: round.stats }),
      });
      if (round.finished) return true;
    }
    await deps.sleep(POLL_INTERVAL_MS);
    if (deps.now() - tracker.startedAt >= IMPORT_LIMIT_MS) return false;
  }
}

async function syncOutlookCalendar(deps: ImportDeps): Promise<void> {
  show({ phase: PHASE.calendar, progress: 76 });
  try {
    const body = await deps.fetchOutlookCalendar(calendarWindow(deps.now()));
    show({ phase: PHASE.calendarDone, progress: 84, stats: calendarStats(body) });
  } catch {
    show({ phase: PHASE.calendarFailed, progress: 80 });
  }
}

async function run(
  provider: ImportProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<void> {
  ui().openMailboxImport(provider);
  try {
    show({ phase: PHASE.sync, progress: 8 });
    if (!(await followFirstSync(provider, connectionId, deps))) {
      throw new Error("first import did not finish in time");
    }
    if (provider === "outlook") await syncOutlookCalendar(deps);
    show({ phase: PHASE.cache, progress: 90 });
    await deps.refreshCaches().catch(() => undefined);
    show({ phase: PHASE.done, progress: 100 });
    await deps.sleep(DONE_PAUSE_MS);
  } catch (error) {
    console.warn("[tarvel] mailbox-import faalde", error);
    show({ phase: PHASE.failed, progress: 100, stats: undefined });
    await deps.sleep(FAILED_PAUSE_MS);
  } finally {
    ui().closeMailboxImport();
  }
}

let running: Promise<void> | null = null;

/** Runs the import overlay for a connection; a second call while one runs joins the first. */
export function importMailbox(
  provider: ImportProvider,
  connectionId: string | null,
  deps: ImportDeps,
): Promise<void> {
  running ??= run(provider, connectionId, deps).finally(() => {
    running = null;
  });
  return running;
}
