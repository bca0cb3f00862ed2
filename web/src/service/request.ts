// The one JSON request helper for the service. Failures with a status become ServiceError;
// a body that is not JSON is a parse error (SyntaxError), whatever the status.

import { serviceBaseUrl } from "./baseUrl";
import { getSessionToken } from "./sessionToken";

export class ServiceError extends Error {
  override readonly name = "ServiceError";
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.status = status;
  }
}

export interface ServiceRequestOptions {
  method?: string;
  /** Already serialised JSON text. */
  body?: string;
  /** Sent last, so a caller can replace Content-Type or Authorization. */
  headers?: HeadersInit;
  signal?: AbortSignal;
}

export type JsonObject = Record<string, unknown>;

function errorText(status: number, body: unknown): string {
  if (typeof body === "object" && body !== null && !Array.isArray(body)) {
    const error = (body as JsonObject).error;
    if (typeof error === "string") return error;
  }
  return `HTTP ${status}`;
}

function parseBody(text: string, status: number): unknown {
  if (text === "") return {};
  try {
    return JSON.parse(text) as unknown;
  } catch (cause) {
    throw new SyntaxError(`Het antwoord van de service is geen geldige JSON (HTTP ${status})`, {
      cause,
    });
  }
}

/**
 * Sends `path` (starting with "/") to the service with the session's token and cookies and the
 * JSON content type, and hands back the answer as it came; reading it is the caller's.
 */
export async function serviceFetch(
  path: string,
  options: ServiceRequestOptions = {},
): Promise<Response> {
  const token = getSessionToken();
  const headers = new Headers({ "Content-Type": "application/json" });
  if (token !== null) headers.set("Authorization", `Bearer ${token}`);
  new Headers(options.headers).forEach((value, name) => {
    headers.set(name, value);
  });

  const init: RequestInit = {
    method: options.method ?? "GET",
    headers,
    credentials: "include",
  };
  if (options.body !== undefined) init.body = options.body;
  if (options.signal !== undefined) init.signal = options.signal;

  return fetch(`${serviceBaseUrl()}${path}`, init);
}

/** Sends `path` (starting with "/") to the service and returns the parsed JSON answer. */
export async function serviceRequest<T = JsonObject>(
  path: string,
  options: ServiceRequestOptions = {},
): Promise<T> {
  const response = await serviceFetch(path, options);
  const body = parseBody(await response.text(), response.status);
  if (!response.ok) throw new ServiceError(response.status, errorText(response.status, body));
  return body as T;
}
