// One function per service endpoint the interface uses. Each checks the answer's shape here, so
// the rest of the interface works with typed records only. Failures with a status are
// ServiceError (from serviceRequest); an answer of the wrong shape is a ServiceShapeError.

import {
  call,
  type EngineArgs,
  type Folder,
  type MailProvider,
  type MailSyncResponse,
  type Message,
  type Participant,
  type Reminder,
  type SerializedAttachment,
  type SpamNewsletterReport,
  type ThreadSummary,
} from "../engine";
import { serviceBaseUrl } from "./baseUrl";
import { NotFoundError, ProviderError } from "./providerError";
import {
  categoriesFrom,
  type Connection,
  connectionsFrom,
  foldersFrom,
  isRecord,
  messageFrom,
  type ServiceCategory,
  spamNewsletterReportFrom,
  threadsFrom,
  threadWithMessagesFrom,
  type User,
  userFrom,
} from "./records";
import { type JsonObject, serviceFetch, serviceRequest } from "./request";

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

// The mailbox (/mail). The engine writes each call's method, path and body; a failed answer is a
// ProviderError with the engine's reading of status and body (a 404 is always "Niet gevonden").

export type MailCall = EngineArgs<"mail.request">;

/** The answer of one /mail call, or null when the engine says no call is needed. */
async function mailRequest(args: MailCall, body?: unknown): Promise<unknown> {
  const request = call("mail.request", args);
  if (request === null) return null;
  const payload = body ?? request.body;
  const response = await serviceFetch(request.path, {
    method: request.method,
    ...(payload === undefined ? {} : { body: JSON.stringify(payload) }),
  });
  const text = await response.text();
  if (!response.ok) {
    const { code, message } = call("mail.serviceError", { status: response.status, body: text });
    throw code === "NOT_FOUND" ? new NotFoundError(message) : new ProviderError(message, code);
  }
  return text === "" ? {} : (JSON.parse(text) as unknown);
}

type Without<K extends keyof MailCall> = Omit<MailCall, "call" | K>;

/** The raw answer for one attachment's file; its status and body are the caller's to read. */
export async function fetchAttachmentFile(
  messageId: string,
  attachmentId: string,
  inline: boolean,
): Promise<Response> {
  const request = call("mail.request", {
    call: "attachmentFile",
    messageId,
    attachmentId,
    ...(inline ? { inline: true } : {}),
  });
  if (request === null) throw new NotFoundError("Niet gevonden");
  return serviceFetch(request.path, { method: request.method });
}

/** Starts the service's sync of the active mailbox; the answer is not read here. */
export async function startMailSync(args: Without<never>): Promise<void> {
  await mailRequest({ ...args, call: "sync" });
}

export async function listMailFolders(args: Without<never>): Promise<Folder[]> {
  return foldersFrom(await mailRequest({ ...args, call: "folders" }));
}

export async function listMailThreads(args: Without<never>): Promise<ThreadSummary[]> {
  return threadsFrom(await mailRequest({ ...args, call: "threads" }));
}

export async function readMailThread(threadId: string) {
  return threadWithMessagesFrom(await mailRequest({ call: "thread", threadId }));
}

export async function readMailMessage(messageId: string): Promise<Message> {
  return messageFrom(await mailRequest({ call: "message", messageId }));
}

export async function refetchMailMessage(messageId: string): Promise<Message> {
  return messageFrom(await mailRequest({ call: "refetch", messageId }));
}

/** Search of the active mailbox; an empty query asks nothing and finds nothing. */
export async function searchMailThreads(args: Without<never>): Promise<ThreadSummary[]> {
  const body = await mailRequest({ ...args, call: "search" });
  return body === null ? [] : threadsFrom(body);
}

/** Search through bodies and attachments; too short a query or no mailbox finds nothing. */
export async function deepSearchMailThreads(args: Without<never>): Promise<ThreadSummary[]> {
  const body = await mailRequest({ ...args, call: "deepSearch" });
  return body === null ? [] : threadsFrom(body);
}

export async function backfillAttachmentText(args: Without<never>): Promise<{ extracted: number }> {
  const body = await mailRequest({ ...args, call: "backfill" });
  const extracted = isRecord(body) && typeof body.extracted === "number" ? body.extracted : 0;
  return { extracted };
}

export interface OutgoingMailBody {
  to: Participant[];
  cc: Participant[];
  bcc: Participant[];
  subject: string;
  bodyHtml: string;
  bodyText: string;
  inReplyToMailId: string | null;
  forwardSourceMailId: string | null;
  mode: string;
  scheduledAt: string | null;
  attachments: SerializedAttachment[];
}

export async function sendMailMessage(
  args: Without<"sourceMailId">,
  mail: OutgoingMailBody,
): Promise<Message> {
  const sourceMailId = mail.forwardSourceMailId ?? mail.inReplyToMailId ?? undefined;
  return messageFrom(
    await mailRequest({ ...args, call: "send", ...(sourceMailId ? { sourceMailId } : {}) }, mail),
  );
}

export async function markMailRead(messageId: string, isRead: boolean): Promise<void> {
  await mailRequest({ call: "read", messageId, isRead });
}

export type ThreadMove = "archive" | "trash" | "spam" | "restore";

export async function moveMailThread(threadId: string, move: ThreadMove): Promise<void> {
  await mailRequest({ call: move, threadId });
}

export async function reportNewsletterAsSpam(threadId: string): Promise<SpamNewsletterReport> {
  return spamNewsletterReportFrom(await mailRequest({ call: "spam-newsletter", threadId }));
}

export async function changeMailLabel(
  messageId: string,
  change: { addLabel: string } | { removeLabel: string },
): Promise<void> {
  await mailRequest({ call: "labels", messageId, ...change });
}

export interface FolderTreeAnswer {
  folders: unknown[];
  refreshing: boolean;
}

/** The Outlook mailbox's folder tree; failures are plain service errors. */
export async function readOutlookFolderTree(connectionId: string): Promise<FolderTreeAnswer> {
  const path = call("mail.request", { call: "folderTree", connectionId })?.path ?? "";
  const body = await request(path);
  return {
    folders: Array.isArray(body.folders) ? body.folders.filter(isRecord) : [],
    refreshing: body.refreshing === true,
  };
}

/** The change stream's address (an EventSource sends no header, so the token goes along). */
export function mailEventsUrl(accessToken: string | null): string {
  const request = call("mail.request", {
    call: "events",
    ...(accessToken ? { accessToken } : {}),
  });
  return `${serviceBaseUrl()}${request?.path ?? "/mail/events"}`;
}

// Categories (the labels and folders of the user's mailboxes) and reminders

export async function listCategories(signal?: AbortSignal): Promise<ServiceCategory[]> {
  return categoriesFrom(await request("/categories", { signal }));
}

/** Creates the label in every mailbox; `errors` has one entry per mailbox where that failed. */
export async function createCategory(path: string): Promise<{ errors: unknown[] }> {
  const body = await post("/categories", { path });
  return { errors: Array.isArray(body.errors) ? body.errors : [] };
}

/** The service's copy of the user's reminders; an answer without a list counts as none. */
export async function listReminders(): Promise<unknown> {
  return requestJson("/reminders");
}

export async function putReminder(reminder: Reminder): Promise<void> {
  await request(`/reminders/${encodeURIComponent(reminder.id)}`, {
    method: "PUT",
    body: reminder,
  });
}
