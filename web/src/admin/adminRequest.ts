// The console's twin of serviceRequest: the same base URL, token, cookies and JSON type, with an
// error of its own whose status the console's screens read.

import { serviceFetch, type ServiceRequestOptions } from "../service/request";

export class AdminError extends Error {
  override readonly name = "AdminError";
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.status = status;
  }
}

function readJson(text: string): unknown {
  if (text === "") return {};
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** Sends `path` (starting with "/") and returns the parsed answer; a non-2xx is an AdminError. */
export async function adminRequest<T>(
  path: string,
  options: ServiceRequestOptions = {},
): Promise<T> {
  const response = await serviceFetch(path, options);
  const body = readJson(await response.text());
  if (!response.ok) {
    const error =
      typeof body === "object" && body !== null && "error" in body ? body.error : undefined;
    throw new AdminError(
      response.status,
      typeof error === "string" && error !== "" ? error : `HTTP ${response.status}`,
    );
  }
  if (body === undefined) {
    throw new AdminError(
      response.status,
      `Het antwoord is geen geldige JSON (HTTP ${response.status})`,
    );
  }
  return body as T;
}
