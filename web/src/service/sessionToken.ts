// The one place that reads and writes the session token. Storage can be missing or refuse access
// (private windows, sandboxed frames); both count as "no token" and never throw.

import { isDesktopHost } from "../host";
import {
  cachedCredential,
  credentialStoreState,
  deleteCredential,
  readCredential,
  writeCredential,
} from "../host/credentials";
import { STORED_STATE } from "../storage/storedState";

const SESSION_TOKEN_KEY = STORED_STATE.sessionToken.key;

interface TokenStore {
  read(): string | null;
  write(token: string | null): void;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const browserTokenStore: TokenStore = {
  read() {
    try {
      const token = storage()?.getItem(SESSION_TOKEN_KEY) ?? null;
      return token === "" ? null : token;
    } catch {
      return null;
    }
  },
  write(token) {
    const store = storage();
    if (!store) return;
    try {
      if (token === null || token === "") store.removeItem(SESSION_TOKEN_KEY);
      else store.setItem(SESSION_TOKEN_KEY, token);
    } catch (error) {
      console.warn("[tarvel] sessietoken kon niet worden opgeslagen", error);
    }
  },
};

// In the desktop host the token lives in the system's credential store. Reads must be synchronous
// (every request reads it), so the stored value is loaded once at boot and kept in this run.
const CREDENTIAL_NAME = "session-token";

const desktopTokenStore: TokenStore = {
  read() {
    const token = cachedCredential(CREDENTIAL_NAME);
    return token === "" ? null : token;
  },
  write(token) {
    const done =
      token === null || token === ""
        ? deleteCredential(CREDENTIAL_NAME)
        : writeCredential(CREDENTIAL_NAME, token);
    done.catch((error: unknown) => {
      console.warn("[tarvel] sessietoken kon niet worden opgeslagen", error);
    });
  },
};

/**
 * Desktop host only: loads the token from the credential store before the session starts, and
 * moves a token that an older version kept in local storage into the store.
 */
export async function loadDesktopSessionToken(): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    const stored = await readCredential(CREDENTIAL_NAME);
    const legacy = browserTokenStore.read();
    if (!legacy) return;
    if (!stored) await writeCredential(CREDENTIAL_NAME, legacy);
    // Only once the system store holds it; in memory it would be gone after this run.
    if (credentialStoreState() === "os") browserTokenStore.write(null);
  } catch (error) {
    console.warn("[tarvel] sessietoken laden faalde", error);
  }
}

function tokenStore(): TokenStore {
  return isDesktopHost() ? desktopTokenStore : browserTokenStore;
}

export function getSessionToken(): string | null {
  return tokenStore().read();
}

export function setSessionToken(token: string | null): void {
  tokenStore().write(token);
}
