// The rules of the first-import progress live in the engine; these are the names the import run
// and its overlay use beside its calls.

import {
  call,
  type ImportConnection,
  importRun,
  type ImportStep,
  type ImportStepName,
  type ImportTracker,
  type MailProvider,
} from "../../engine";

export type { ImportConnection, ImportTracker };

export function importStep(name: ImportStepName): ImportStep {
  return importRun.steps[name];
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
  provider: MailProvider,
  connectionId: string | null,
): C | undefined {
  const index = call("import.pickConnection", {
    connections: connections.map((c) => ({ id: c.id, provider: c.provider })),
    provider,
    ...(connectionId === null ? {} : { connectionId }),
  });
  return index === null ? undefined : connections[index];
}
