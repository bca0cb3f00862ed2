// Records the session works with, as the service sends them. Only the fields the interface reads
// are named; the rest passes through untouched.

export type SessionStatus = "unknown" | "guest" | "authenticated";

export interface User {
  email: string;
  displayName?: string;
  id?: string;
  hasPassword?: boolean;
  createdAt?: string;
}

export interface Connection {
  id?: string;
  provider: "gmail" | "outlook";
  email: string;
  displayName?: string;
  lastSyncedAt?: string;
  initialSyncCompletedAt?: string;
  initialSyncMessagesDone?: number;
  /** null while the service is still counting. */
  initialSyncMessagesTotal?: number | null;
  hasCalendarScope?: boolean;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The user in a service answer, or null when there is none with an address. */
export function userFrom(value: unknown): User | null {
  if (!isRecord(value) || typeof value.email !== "string") return null;
  const user = { ...value, email: value.email } as User;
  if (typeof value.displayName !== "string") delete user.displayName;
  return user;
}

/** The connections of a "/auth/connections" answer; anything unreadable is left out. */
export function connectionsFrom(body: unknown): Connection[] {
  if (!isRecord(body) || !Array.isArray(body.items)) return [];
  return body.items.filter(
    (item): item is Connection =>
      isRecord(item) &&
      (item.provider === "gmail" || item.provider === "outlook") &&
      typeof item.email === "string",
  );
}
