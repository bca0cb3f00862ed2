// The service's records as the interface reads them, one type per record. Each reader checks the
// shape where the answer arrives: a field of the wrong type is left out, and a record without
// what identifies it is no record. Fields the interface does not name pass through untouched.

import type { Folder, MailProvider, Message, SpamNewsletterReport, ThreadSummary } from "../engine";
import type { JsonObject } from "./request";

export interface User {
  email: string;
  displayName?: string;
  id?: string;
  hasPassword?: boolean;
  createdAt?: string;
}

export interface Connection {
  id?: string;
  provider: MailProvider;
  email: string;
  displayName?: string;
  lastSyncedAt?: string;
  initialSyncCompletedAt?: string;
  initialSyncMessagesDone?: number;
  /** null while the service is still counting. */
  initialSyncMessagesTotal?: number | null;
  hasCalendarScope?: boolean;
}

export function isRecord(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

type Check = (value: unknown) => boolean;
const isString: Check = (value) => typeof value === "string";
const isNumber: Check = (value) => typeof value === "number" && Number.isFinite(value);
const isBoolean: Check = (value) => typeof value === "boolean";

/** `record` without the named fields whose value fails their check. */
function withCheckedFields<T>(record: JsonObject, checks: Record<string, Check>): T {
  const out: JsonObject = { ...record };
  for (const [name, check] of Object.entries(checks)) {
    if (name in out && !check(out[name])) delete out[name];
  }
  return out as T;
}

/** The user in a service answer, or null when there is none with an address. */
export function userFrom(value: unknown): User | null {
  if (!isRecord(value) || typeof value.email !== "string") return null;
  return withCheckedFields<User>(value, {
    displayName: isString,
    id: isString,
    hasPassword: isBoolean,
    createdAt: isString,
  });
}

export function isMailProvider(value: unknown): value is MailProvider {
  return value === "gmail" || value === "outlook";
}

/** A connection, or null when it names no known provider or no address. */
export function connectionFrom(value: unknown): Connection | null {
  if (!isRecord(value) || !isMailProvider(value.provider) || typeof value.email !== "string") {
    return null;
  }
  return withCheckedFields<Connection>(value, {
    id: isString,
    displayName: isString,
    lastSyncedAt: isString,
    initialSyncCompletedAt: isString,
    initialSyncMessagesDone: isNumber,
    initialSyncMessagesTotal: (total) => total === null || isNumber(total),
    hasCalendarScope: isBoolean,
  });
}

/** The connections of a "/auth/connections" answer; anything unreadable is left out. */
export function connectionsFrom(body: unknown): Connection[] {
  if (!isRecord(body) || !Array.isArray(body.items)) return [];
  return body.items.flatMap((item) => connectionFrom(item) ?? []);
}

// Mail. The records are the engine's; here only what identifies each is checked, the rest of a
// record passes through as the service sent it.

/** Records of a list answer that carry a string `id`; anything else is left out. */
function withIds<T>(body: unknown, what: string): T[] {
  if (!Array.isArray(body)) throw new TypeError(`${what}: het antwoord is geen lijst`);
  return body.filter((item) => isRecord(item) && typeof item.id === "string") as T[];
}

function withId<T>(body: unknown, what: string): T {
  if (!isRecord(body) || typeof body.id !== "string") {
    throw new TypeError(`${what}: het antwoord heeft geen id`);
  }
  return body as T;
}

export const threadsFrom = (body: unknown): ThreadSummary[] => withIds(body, "threads");
export const messagesFrom = (body: unknown): Message[] => withIds(body, "messages");
export const foldersFrom = (body: unknown): Folder[] => withIds(body, "folders");
export const messageFrom = (body: unknown): Message => withId(body, "message");

/** A thread of the single-thread answer; its `messages` become a list (missing means none). */
export function threadWithMessagesFrom(body: unknown): ThreadSummary & { messages: Message[] } {
  const thread = withId<ThreadSummary & { messages?: unknown }>(body, "thread");
  return {
    ...thread,
    messages: Array.isArray(thread.messages) ? messagesFrom(thread.messages) : [],
  };
}

export function spamNewsletterReportFrom(body: unknown): SpamNewsletterReport {
  const r = isRecord(body) ? body : {};
  return {
    ok: r.ok === true,
    unsubscribeAttempted: r.unsubscribeAttempted === true,
    unsubscribeOk: r.unsubscribeOk === true,
    unsubscribeDetail: typeof r.unsubscribeDetail === "string" ? r.unsubscribeDetail : "",
  };
}

/** A label or folder at the provider that a category stands for. */
export interface CategoryBinding {
  providerPath?: string;
  /** The mailbox connection id it belongs to. */
  accountId?: string;
  lastSyncedAt?: string;
}

/** A category as "/categories" lists it (not the calendar's categories of the settings). */
export interface ServiceCategory {
  id: string;
  name?: string;
  parentId?: string;
  bindings: CategoryBinding[];
}

/** The categories of a "/categories" answer; one without an id is left out. */
export function categoriesFrom(body: unknown): ServiceCategory[] {
  if (!isRecord(body) || !Array.isArray(body.items)) {
    throw new TypeError("categories: het antwoord heeft geen items");
  }
  return body.items.flatMap((item): ServiceCategory[] => {
    if (!isRecord(item) || typeof item.id !== "string") return [];
    const checked = withCheckedFields<ServiceCategory>(item, {
      name: isString,
      parentId: isString,
    });
    return [
      { ...checked, bindings: Array.isArray(item.bindings) ? item.bindings.filter(isRecord) : [] },
    ];
  });
}
