// The rules of the first-import progress live in the engine; these are the names the import run
// and its overlay use. Constants are read from the engine when used, since it loads after this
// module.

import {
  type ImportConnection,
  importConnectionIndex,
  type ImportConstants,
  importConstants as engineImportConstants,
  type ImportRound,
  type ImportStep,
  type ImportStepName,
  type ImportTracker,
  type MailProvider,
} from "../../engine";

export type { ImportConnection, ImportConstants, ImportRound, ImportStep, ImportTracker };
export type ImportProvider = MailProvider;

let constants: ImportConstants | null = null;

/** Poll interval, time limits, pauses and the fixed steps, read once from the engine. */
export function importConstants(): ImportConstants {
  constants ??= engineImportConstants();
  return constants;
}

export function importStep(name: ImportStepName): ImportStep {
  return importConstants().steps[name];
}

const STEP_NAMES: readonly ImportStepName[] = [
  "sync",
  "updated",
  "calendar",
  "calendarDone",
  "calendarFailed",
  "cache",
  "done",
  "failed",
];

/** The phase texts of the fixed steps, by step name. */
export const PHASE: Readonly<Record<ImportStepName, string>> = Object.defineProperties(
  {} as Record<ImportStepName, string>,
  Object.fromEntries(
    STEP_NAMES.map((name) => [name, { enumerable: true, get: () => importStep(name).phase }]),
  ),
);

export function startTracker(now: number): ImportTracker {
  return { startedAt: now, lastDone: 0, lastProgressAt: null };
}

/** The connection a run follows: the given id, or the first of the provider without one. */
export function pickConnection<C extends ImportConnection>(
  connections: readonly C[],
  provider: ImportProvider,
  connectionId: string | null,
): C | undefined {
  const index = importConnectionIndex(connections, provider, connectionId);
  return index === null ? undefined : connections[index];
}

export {
  /** The step shown after the calendar answered, with "<n> agenda-items". */
  importCalendarDone as calendarDone,
  /** The calendar range read after an Outlook import: 14 days back to 120 days ahead, local days. */
  importCalendarWindow as calendarWindow,
  importRound,
  /** One poll round: the connection as the service reported it (undefined when not listed). */
  importProviderLabel as providerLabel,
} from "../../engine";
