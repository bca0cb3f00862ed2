// Adds the session token to every request the interface sends to the service, whichever code sends
// it. The token goes only where the service lives: same origin as the base URL and a path at or
// below the base path, compared segment by segment ("/api" covers "/api/x", not "/apix").

import { serviceBaseUrl } from "./baseUrl";
import { getSessionToken } from "./sessionToken";

type Fetch = typeof globalThis.fetch;

let installed = false;

function pageHref(): string | undefined {
  return globalThis.location?.href;
}

/** True when `requestUrl` lies on the service described by `baseUrl`; relative forms resolve against `pageUrl`. */
export function isServiceUrl(requestUrl: string, baseUrl: string, pageUrl?: string): boolean {
  const base = new URL(baseUrl, pageUrl);
  const target = new URL(requestUrl, pageUrl);
  if (target.origin !== base.origin || target.origin === "null") return false;
  const basePath = base.pathname.replace(/\/+$/, "");
  return (
    basePath === "" || target.pathname === basePath || target.pathname.startsWith(`${basePath}/`)
  );
}

function requestUrlOf(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

/**
 * Returns the init to send with the bearer added, or null to send the request unchanged.
 * Headers of `init` win over the request object's own, as they do in fetch itself.
 */
function withBearer(input: RequestInfo | URL, init: RequestInit | undefined): RequestInit | null {
  const token = getSessionToken();
  if (token === null) return null;
  if (!isServiceUrl(requestUrlOf(input), serviceBaseUrl(), pageHref())) return null;
  const ownHeaders =
    init?.headers ?? (typeof input === "object" && "headers" in input ? input.headers : undefined);
  const headers = new Headers(ownHeaders);
  if (headers.has("Authorization")) return null;
  headers.set("Authorization", `Bearer ${token}`);
  return { ...init, headers };
}

/** Wraps the global fetch once per page; later calls do nothing. */
export function installAuthHook(): void {
  if (installed) return;
  installed = true;
  const original: Fetch = globalThis.fetch.bind(globalThis);
  globalThis.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    let patched: RequestInit | null;
    try {
      patched = withBearer(input, init);
    } catch {
      // Inspecting the request must never stop it from going out.
      patched = null;
    }
    return patched ? original(input, patched) : original(input, init);
  };
}
