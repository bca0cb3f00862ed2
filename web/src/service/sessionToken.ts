// The one place that reads and writes the session token. Storage can be missing or refuse access
// (private windows, sandboxed frames); both count as "no token" and never throw.

import { isDesktopHost } from "../host";

const SESSION_TOKEN_KEY = "tarvel_session_token";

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

// Seam for the desktop host: the token belongs in the system's credential store there, reached
// through a host command that does not exist yet. Until it does, the desktop window keeps the
// token where a browser keeps it; only this function changes when the command arrives.
function desktopCredentialStore(): TokenStore {
  return browserTokenStore;
}

function tokenStore(): TokenStore {
  return isDesktopHost() ? desktopCredentialStore() : browserTokenStore;
}

export function getSessionToken(): string | null {
  return tokenStore().read();
}

export function setSessionToken(token: string | null): void {
  tokenStore().write(token);
}
