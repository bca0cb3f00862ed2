// One function per service endpoint the interface uses. Each checks the answer's shape here, so
// the rest of the interface works with typed records only. Failures with a status are
// ServiceError (from serviceRequest); an answer of the wrong shape is a ServiceShapeError.

import type { MailProvider, MailSyncResponse } from "../engine";
import { type Connection, connectionsFrom, isRecord, type User, userFrom } from "./records";
import { type JsonObject, serviceRequest } from "./request";

export class ServiceShapeError extends Error {
  override readonly name = "ServiceShapeError";
}

interface RequestOptions {
  method?: string;
  body?: unknown;
  signal?: AbortSignal | undefined;
}

function requestJson(path: string, options: RequestOptions = {}): Promise<unknown> {
  return serviceRequest<unknown>(path, {
    method: options.method ?? "GET",
    ...(options.body === undefined ? {} : { body: JSON.stringify(options.body) }),
    ...(options.signal === undefined ? {} : { signal: options.signal }),
  });
}

/** Nearly every answer the interface reads is a JSON object; anything else is refused here. */
async function request(path: string, options: RequestOptions = {}): Promise<JsonObject> {
  const answer = await requestJson(path, options);
  if (!isRecord(answer)) {
    throw new ServiceShapeError(`Het antwoord van de service op ${path} is geen object.`);
  }
  return answer;
}

function post(path: string, body?: unknown, signal?: AbortSignal): Promise<JsonObject> {
  return request(path, { method: "POST", body, signal });
}

// Sessions

export interface SignedIn {
  /** The session token, when the service hands one out (a plain browser gets a cookie too). */
  token: string | null;
  user: User | null;
}

function signedInFrom(body: JsonObject): SignedIn {
  const token = typeof body.token === "string" && body.token !== "" ? body.token : null;
  return { token, user: userFrom(body.user) };
}

/** The signed-in user; null when the answer names none. */
export async function readMe(): Promise<User | null> {
  return userFrom((await request("/users/me")).user);
}

export async function login(email: string, password: string): Promise<SignedIn> {
  return signedInFrom(await post("/users/login", { email, password }));
}

export async function register(
  email: string,
  password: string,
  displayName?: string,
): Promise<SignedIn> {
  return signedInFrom(
    await post("/users/register", { email, password, ...(displayName ? { displayName } : {}) }),
  );
}

/** Signs in with the one-time token of a sign-in link. */
export async function loginWithToken(token: string): Promise<SignedIn> {
  return signedInFrom(await post("/users/login-token", { token }));
}

export async function logout(): Promise<void> {
  await post("/users/logout");
}

/** The service asks for the current password when the account has one. */
export async function setPassword(password: string, currentPassword = ""): Promise<void> {
  await post(
    "/users/set-password",
    currentPassword === "" ? { password } : { password, currentPassword },
  );
}

// Mailbox connections

export async function listConnections(signal?: AbortSignal): Promise<Connection[]> {
  return connectionsFrom(await request("/auth/connections", { signal }));
}

export async function removeConnection(id: string): Promise<void> {
  await request(`/auth/connections/by-id/${encodeURIComponent(id)}`, { method: "DELETE" });
}

export interface OauthAvailability {
  gmail: boolean;
  outlook: boolean;
}

/** Which providers the service is configured for; anything but true counts as not. */
export async function readOauthStatus(): Promise<OauthAvailability> {
  const body = await request("/auth/oauth-status");
  return { gmail: body.gmail === true, outlook: body.outlook === true };
}

/** A short-lived, single-use ticket for the OAuth start address; null when none is given. */
export async function requestOauthTicket(
  provider: MailProvider,
  months: number,
): Promise<string | null> {
  const { ticket } = await post(`/auth/${provider}/start-ticket`, { months });
  return typeof ticket === "string" && ticket !== "" ? ticket : null;
}

// Mail and calendar

export async function syncMail(
  provider: MailProvider,
  signal?: AbortSignal,
): Promise<MailSyncResponse> {
  return await post(`/mail/sync/${provider}`, undefined, signal);
}

/** The service's folder counts of `provider` (a diagnostic the sync result may quote). */
export async function readFolderCounts(provider: MailProvider): Promise<JsonObject> {
  return request(`/mail/debug/folder-counts?provider=${provider}`);
}

/** The Outlook calendar's events between `start` and `end` (ISO dates), as the service sends them. */
export async function readOutlookEvents(
  range: { start: string; end: string },
  signal?: AbortSignal,
): Promise<unknown[]> {
  const path = `/calendar/outlook/events?${new URLSearchParams(range).toString()}`;
  const answer = await requestJson(path, { signal });
  if (!Array.isArray(answer)) {
    throw new ServiceShapeError(`Het antwoord van de service op ${path} is geen lijst.`);
  }
  return answer as unknown[];
}
