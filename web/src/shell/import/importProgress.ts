// The rules of the first-import progress: what one poll of the connection list means for the
// phase, the progress value and the stats line. Pure (time comes in as an argument) and free of
// React, so it can move into the engine unchanged in meaning.

export type ImportProvider = "gmail" | "outlook";

/** The fields of a service connection this rule reads. */
export interface ImportConnection {
  id?: string;
  provider?: string;
  initialSyncCompletedAt?: string | null;
  initialSyncMessagesDone?: number | null;
  initialSyncMessagesTotal?: number | null;
}

export interface ImportTracker {
  startedAt: number;
  /** Messages done at the last round. */
  lastDone: number;
  /** Time of the last round in which `done` grew; null while it never did. */
  lastProgressAt: number | null;
}

export interface ImportRound {
  tracker: ImportTracker;
  phase: string;
  progress: number;
  stats?: string;
  /** The service's first import is over (done or paused); the run moves on. */
  finished: boolean;
}

export const POLL_INTERVAL_MS = 3000;
export const IMPORT_LIMIT_MS = 30 * 60 * 1000;
export const STALL_LIMIT_MS = 4 * 60 * 1000;

export const PHASE = {
  sync: "Mail synchroniseren…",
  updated: "Mailbox bijgewerkt",
  calendar: "Agenda synchroniseren…",
  calendarDone: "Agenda bijgewerkt",
  calendarFailed: "Agenda tijdelijk niet geladen",
  cache: "Cache verversen…",
  done: "Klaar",
  failed: "Synchroniseren mislukt — gebruik “Sync nu” onder Integraties.",
} as const;

export const providerLabel = (provider: ImportProvider): string =>
  provider === "gmail" ? "Gmail" : "Outlook";

export function startTracker(now: number): ImportTracker {
  return { startedAt: now, lastDone: 0, lastProgressAt: null };
}

/** The connection a run follows: the given id, or the first of the provider without one. */
export function pickConnection<C extends ImportConnection>(
  connections: readonly C[],
  provider: ImportProvider,
  connectionId: string | null,
): C | undefined {
  if (connectionId !== null) return connections.find((c) => c.id === connectionId);
  return connections.find((c) => c.provider === provider);
}

function present(value: string | null | undefined): boolean {
  return value !== undefined && value !== null && value !== "";
}

/** One poll round: the connection as the service reported it (undefined when not listed). */
export function importRound(
  tracker: ImportTracker,
  connection: ImportConnection | undefined,
  provider: ImportProvider,
  now: number,
): ImportRound {
  if (present(connection?.initialSyncCompletedAt)) {
    return { tracker, phase: PHASE.updated, progress: 70, finished: true };
  }
  const done = connection?.initialSyncMessagesDone ?? 0;
  const total = connection?.initialSyncMessagesTotal ?? null;
  const seconds = Math.floor((now - tracker.startedAt) / 1000);
  const next: ImportTracker = {
    startedAt: tracker.startedAt,
    lastDone: done,
    lastProgressAt: done > tracker.lastDone ? now : tracker.lastProgressAt,
  };
  const stats = `${done} van ${total ?? 0} berichten`;
  const quietSince = next.lastProgressAt ?? next.startedAt;
  if (now - quietSince > STALL_LIMIT_MS && total !== null && total > 0) {
    return {
      tracker: next,
      phase: `Synchronisatie gepauzeerd — ${done} van ${total} geladen. Rest komt later binnen.`,
      progress: 70,
      stats,
      finished: true,
    };
  }
  if (total === null) {
    return {
      tracker: next,
      phase: `Mailbox voorbereiden — ${providerLabel(provider)} wordt afgetast (${seconds}s)…`,
      progress: 10,
      finished: false,
    };
  }
  if (total === 0) return { tracker: next, phase: PHASE.updated, progress: 70, finished: true };
  return {
    tracker: next,
    phase: `Berichten ophalen — ${done} van ${total} (${seconds}s)…`,
    progress: 10 + Math.min(60, Math.round((done / total) * 60)),
    stats,
    finished: false,
  };
}

/** The calendar range read after an Outlook import: 14 days back to 120 days ahead, local days. */
export function calendarWindow(now: number): { start: string; end: string } {
  const start = new Date(now);
  start.setDate(start.getDate() - 14);
  start.setHours(0, 0, 0, 0);
  const end = new Date(now);
  end.setDate(end.getDate() + 120);
  end.setHours(23, 59, 59, 999);
  return { start: start.toISOString(), end: end.toISOString() };
}

/** "<n> agenda-items" from the calendar answer; a body that is no list counts as none. */
export function calendarStats(body: unknown): string {
  return `${Array.isArray(body) ? body.length : 0} agenda-items`;
}
