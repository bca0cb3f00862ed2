// Work that a restart would cut off: sends waiting in the undo or send-later queue, a composer
// with unsaved text. Each area registers a check; while any reports work, an update waits for the
// next start instead of restarting the program.

type Check = () => boolean;

const checks = new Map<string, Check>();

/** Registers (or replaces) a named check; returns the function that removes it. */
export function registerWorkInProgress(name: string, check: Check): () => void {
  checks.set(name, check);
  return () => {
    if (checks.get(name) === check) checks.delete(name);
  };
}

/** The names of the checks that report work now; a check that throws counts as work. */
export function workInProgress(): string[] {
  const busy: string[] = [];
  for (const [name, check] of checks) {
    let working = true;
    try {
      working = check();
    } catch {
      // When in doubt, do not restart.
    }
    if (working) busy.push(name);
  }
  return busy;
}
