// Desktop sign-in through the system browser. The program opens the browser sign-in page with a
// one-time `state`; the page sends the browser to "tarvel://auth?token=…&state=…", which the host
// hands to this process. The token there is a one-time sign-in code bound to that state, never the
// session token itself (addresses end up in process lists and browser history); the program
// exchanges it for a session. It is accepted only together with the state still pending, so an
// address made up elsewhere cannot sign the program in to somebody else's account.

import { invoke, isDesktopHost, listen, openExternal } from "../host";
import { serviceRequest } from "../service/request";
import { setSessionToken } from "../service/sessionToken";
import { STORED_STATE } from "../storage/storedState";
import { desktopLoginUrl } from "./addresses";
import { useSessionStore } from "./SessionStore";

const PENDING_STATE_KEY = STORED_STATE.desktopLoginState.key;
/** Long enough to register in the browser, short enough that a forgotten attempt goes stale. */
export const PENDING_STATE_LIFETIME_MS = 15 * 60_000;

interface PendingState {
  state: string;
  expiresAt: number;
}

/** The query parameter `name` of `url`, also from texts that do not parse as an address. */
export function extractParam(url: string, name: string): string | null {
  try {
    const value = new URL(url).searchParams.get(name);
    if (value) return value;
  } catch {
    // Not an address: fall through to the plain text search.
  }
  const match = new RegExp(`[?&]${name}=([^&]*)`).exec(url);
  if (!match?.[1]) return null;
  try {
    return decodeURIComponent(match[1]);
  } catch {
    return null;
  }
}

export function extractToken(url: string): string | null {
  return extractParam(url, "token");
}

function readPending(): PendingState | null {
  try {
    const raw = localStorage.getItem(PENDING_STATE_KEY);
    if (raw === null) return null;
    const parsed = JSON.parse(raw) as Partial<PendingState>;
    if (typeof parsed.state !== "string" || typeof parsed.expiresAt !== "number") return null;
    return { state: parsed.state, expiresAt: parsed.expiresAt };
  } catch {
    return null;
  }
}

function writePending(pending: PendingState | null): void {
  try {
    if (pending === null) localStorage.removeItem(PENDING_STATE_KEY);
    else localStorage.setItem(PENDING_STATE_KEY, JSON.stringify(pending));
  } catch (error) {
    console.warn("[tarvel] inlogstatus kon niet worden bewaard", error);
  }
}

function randomState(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(24));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Creates the one-time state for a browser sign-in and remembers it; `now` for tests. */
export function rememberPendingState(now = Date.now()): string {
  const state = randomState();
  writePending({ state, expiresAt: now + PENDING_STATE_LIFETIME_MS });
  return state;
}

/** True once for the pending state; an expired state is forgotten. */
function takePendingState(state: string | null, now: number): boolean {
  const pending = readPending();
  if (!pending) return false;
  if (now > pending.expiresAt) {
    writePending(null);
    return false;
  }
  if (state === null || state !== pending.state) return false;
  writePending(null);
  return true;
}

/** Opens the browser sign-in page in the system browser, with a new pending state. */
export async function openDesktopLogin(): Promise<void> {
  const address = new URL(desktopLoginUrl());
  address.searchParams.set("state", rememberPendingState());
  await openExternal(address.href);
}

/** Trades the one-time code for a session and starts it; false when the service refused. */
async function exchange(token: string, state: string): Promise<boolean> {
  try {
    const answer = await serviceRequest("/users/login-token", {
      method: "POST",
      body: JSON.stringify({ token, state }),
    });
    if (typeof answer.token !== "string" || answer.token === "") return false;
    setSessionToken(answer.token);
  } catch (error) {
    console.warn("[tarvel] inloglink kon niet worden gebruikt", error);
    return false;
  }
  useSessionStore.setState({ status: "unknown" });
  void useSessionStore.getState().init();
  return true;
}

/** Signs in with the first address that carries a code and the pending state; true if one did. */
export async function consumeDeepLinks(
  urls: readonly unknown[],
  now = Date.now(),
): Promise<boolean> {
  for (const url of urls) {
    if (typeof url !== "string") continue;
    const token = extractToken(url);
    const state = extractParam(url, "state");
    if (token === null || state === null) continue;
    if (!takePendingState(state, now)) continue;
    return exchange(token, state);
  }
  return false;
}

let listenerStarted = false;

/** Once per process, desktop host only: addresses given at start and those delivered later. */
export async function startDeepLinkListener(): Promise<void> {
  if (listenerStarted || !isDesktopHost()) return;
  listenerStarted = true;
  // Subscribe first so an address delivered while the start-up list is read is not missed.
  try {
    await listen("deep-link://new-url", (event) => {
      if (Array.isArray(event.payload)) void consumeDeepLinks(event.payload);
    });
  } catch {
    // Without the event, addresses given at start still work.
  }
  try {
    const urls = await invoke("plugin:deep-link|get_current");
    if (Array.isArray(urls)) await consumeDeepLinks(urls);
  } catch {
    // A host without deep links leaves the user on the sign-in screen.
  }
}
