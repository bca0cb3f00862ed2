// Named secrets (the session token, integration credentials). In the desktop host they live in the
// system's credential store; when that store does not answer, values are kept in memory for this
// run only and the state says so, so screens can tell the user. A plain browser has no store: the
// state is "memory" there and callers keep their own storage.

import { HostError, invoke, isDesktopHost } from "./index";

export type CredentialStoreState = "os" | "memory";

/**
 * A locked or hung store must not keep the first screen waiting: past this, the store counts as
 * not answering for this run.
 */
export const CREDENTIAL_TIME_LIMIT_MS = 3000;

const memory = new Map<string, string>();
let storeFailed = false;
const listeners = new Set<(state: CredentialStoreState) => void>();

/** "os" while the system store answers, "memory" once it failed (or outside the desktop host). */
export function credentialStoreState(): CredentialStoreState {
  return isDesktopHost() && !storeFailed ? "os" : "memory";
}

/** Called when the state changes; returns the unsubscribe function. */
export function onCredentialStoreState(
  listener: (state: CredentialStoreState) => void,
): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Argument refusals are the caller's fault and surface; a silent or failing store means fallback.
function isStoreFailure(error: unknown): boolean {
  return error instanceof HostError && !/^invalid |^missing required argument/.test(error.message);
}

function fallBack(error: unknown): void {
  if (storeFailed) return;
  storeFailed = true;
  console.warn(
    "[tarvel] systeemsleutelbos niet bereikbaar; geheimen blijven alleen deze sessie bewaard",
    error,
  );
  for (const listener of listeners) listener("memory");
}

function withinTimeLimit<T>(work: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      reject(
        new HostError(
          `the system credential store did not answer within ${CREDENTIAL_TIME_LIMIT_MS / 1000} s`,
        ),
      );
    }, CREDENTIAL_TIME_LIMIT_MS);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

async function withStore<T>(op: () => Promise<T>, fallback: () => T): Promise<T> {
  if (credentialStoreState() === "memory") return fallback();
  try {
    return await withinTimeLimit(op());
  } catch (error) {
    if (!isStoreFailure(error)) throw error;
    fallBack(error);
    return fallback();
  }
}

export async function readCredential(name: string): Promise<string | null> {
  const value = await withStore(
    () => invoke("get_secret", { name }),
    () => memory.get(name) ?? null,
  );
  if (value === null) memory.delete(name);
  else memory.set(name, value);
  return value;
}

// The in-memory copy changes first, so a synchronous read right after a write already sees it.
export async function writeCredential(name: string, value: string): Promise<void> {
  memory.set(name, value);
  await withStore(
    () => invoke("set_secret", { name, value }),
    () => null,
  );
}

export async function deleteCredential(name: string): Promise<void> {
  memory.delete(name);
  await withStore(
    () => invoke("delete_secret", { name }),
    () => null,
  );
}

/** The last value read or written in this run, for callers that cannot wait (read it at boot). */
export function cachedCredential(name: string): string | null {
  return memory.get(name) ?? null;
}

/** For tests: forget the fallback and the values of this run. */
export function resetCredentialsForTest(): void {
  memory.clear();
  storeFailed = false;
  listeners.clear();
}
