// The service's records as the interface reads them, one type per record. Each reader checks the
// shape where the answer arrives: a field of the wrong type is left out, and a record without
// what identifies it is no record. Fields the interface does not name pass through untouched.

import type { MailProvider } from "../engine";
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
