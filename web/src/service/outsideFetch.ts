// Requests to outside services (calendar feeds, task and CRM services, Slack). Their hosts send no
// CORS headers, so the desktop host makes the request natively; a plain browser uses fetch and
// may be refused, which callers report. Both paths follow the same rules: https only (http only on
// this computer), never the Tarvel service (its token must not travel this way), no cookies, a size
// and a time limit, and every status is an answer.

import { invoke, isDesktopHost } from "../host";
import { serviceBaseUrl } from "./baseUrl";

export const OUTSIDE_MAX_BYTES = 5 * 1024 * 1024;
export const OUTSIDE_TIMEOUT_MS = 20_000;

export interface OutsideRequest {
  method?: string;
  headers?: Record<string, string>;
  body?: string;
}

export interface OutsideResponse {
  status: number;
  ok: boolean;
  url: string;
  headers: Record<string, string>;
  body: string;
}

export class OutsideFetchError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "OutsideFetchError";
  }
}

function isLoopback(host: string): boolean {
  return host === "localhost" || host === "[::1]" || /^127\.\d+\.\d+\.\d+$/.test(host);
}

function defaultPort(url: URL): string {
  return url.port || (url.protocol === "https:" ? "443" : "80");
}

/** Why the address may not be requested, or null when it may. */
export function outsideRefusal(address: string, service = serviceBaseUrl()): string | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return `"${address}" is not a valid address`;
  }
  if (url.protocol !== "https:" && !(url.protocol === "http:" && isLoopback(url.hostname)))
    return `only https addresses may be requested (http only on this computer): "${address}"`;
  let own: URL | null;
  try {
    own = new URL(service, window.location.href);
  } catch {
    own = null;
  }
  if (own) {
    const sameHost =
      url.hostname === own.hostname || (isLoopback(url.hostname) && isLoopback(own.hostname));
    if (sameHost && (!isLoopback(url.hostname) || defaultPort(url) === defaultPort(own)))
      return `requests to the Tarvel service do not go through this command: "${address}"`;
  }
  return null;
}

async function readLimited(response: Response): Promise<string> {
  const declared = Number(response.headers.get("content-length") ?? "0");
  if (declared > OUTSIDE_MAX_BYTES) throw new OutsideFetchError("the answer is larger than 5 MiB");
  if (!response.body) return "";
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > OUTSIDE_MAX_BYTES) {
      await reader.cancel();
      throw new OutsideFetchError("the answer is larger than 5 MiB");
    }
    chunks.push(value);
  }
  const all = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    all.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return new TextDecoder().decode(all);
}

async function browserFetch(url: string, init: OutsideRequest): Promise<OutsideResponse> {
  let response: Response;
  try {
    response = await fetch(url, {
      method: init.method ?? "GET",
      headers: init.headers,
      body: init.body,
      credentials: "omit",
      referrerPolicy: "no-referrer",
      signal: AbortSignal.timeout(OUTSIDE_TIMEOUT_MS),
    });
  } catch (error) {
    throw new OutsideFetchError(`request failed: ${String(error)}`);
  }
  if (response.url && response.url !== url) {
    const why = outsideRefusal(response.url);
    if (why) throw new OutsideFetchError(why);
  }
  const headers: Record<string, string> = {};
  response.headers.forEach((value, name) => {
    headers[name] = value;
  });
  const body = await readLimited(response);
  return { status: response.status, ok: response.ok, url: response.url || url, headers, body };
}

/** Requests an outside address; rejects with OutsideFetchError when refused or unanswered. */
export async function outsideFetch(
  url: string,
  init: OutsideRequest = {},
): Promise<OutsideResponse> {
  const why = outsideRefusal(url);
  if (why) throw new OutsideFetchError(why);
  if (!isDesktopHost()) return browserFetch(url, init);
  try {
    const answer = await invoke("outside_fetch", { url, ...init });
    return { ...answer, ok: answer.status >= 200 && answer.status <= 299 };
  } catch (error) {
    throw new OutsideFetchError(error instanceof Error ? error.message : String(error));
  }
}
