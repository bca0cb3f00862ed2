// The one place that reads and writes the session token. Storage can be missing or refuse access
// (private windows, sandboxed frames); both count as "no token" and never throw.

const SESSION_TOKEN_KEY = "tarvel_session_token";

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function getSessionToken(): string | null {
  try {
    const token = storage()?.getItem(SESSION_TOKEN_KEY) ?? null;
    return token === "" ? null : token;
  } catch {
    return null;
  }
}

export function setSessionToken(token: string | null): void {
  const store = storage();
  if (!store) return;
  try {
    if (token === null || token === "") store.removeItem(SESSION_TOKEN_KEY);
    else store.setItem(SESSION_TOKEN_KEY, token);
  } catch (error) {
    console.warn("[tarvel] sessietoken kon niet worden opgeslagen", error);
  }
}
