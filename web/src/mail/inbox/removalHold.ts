// Threads removed from the lists ahead of the service: a list page of the inbox leaves them out
// until their hold ends, so a refetch that lands before the service has moved them cannot bring
// them back. A hold has no end while its action runs; it ends a while after the action settled.

import { inboxRules } from "../../engine";

/** Thread id → end of the hold in ms; null while the action still runs. */
const holds = new Map<string, number | null>();

const HELD_FOLDERS: ReadonlySet<string> = new Set(["inbox", "inbox_nested"]);

function purge(now: number): void {
  for (const [id, until] of holds) {
    if (until !== null && until <= now) holds.delete(id);
  }
}

/** Held from now until the action on it settles. */
export function holdThread(id: string): void {
  purge(Date.now());
  holds.set(id, null);
}

/** The action settled: the hold ends after the hold time. */
export function settleHold(id: string, now = Date.now()): void {
  purge(now);
  if (holds.has(id)) holds.set(id, now + inboxRules.holdMs);
}

export function liftHold(ids: readonly string[]): void {
  purge(Date.now());
  for (const id of ids) holds.delete(id);
}

export function isHeld(id: string, now = Date.now()): boolean {
  purge(now);
  return holds.has(id);
}

/** A page of `folder` without the held threads (only the inbox folders hold). */
export function withoutHeld<T extends { id: string }>(folder: string, threads: T[]): T[] {
  if (!HELD_FOLDERS.has(folder)) return threads;
  purge(Date.now());
  if (holds.size === 0) return threads;
  return threads.filter((thread) => !holds.has(thread.id));
}

/** For tests: no thread is held. */
export function clearHoldsForTest(): void {
  holds.clear();
}
