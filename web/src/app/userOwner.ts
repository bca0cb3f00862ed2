// Whose data this installation holds. Mail, drafts, reminders, accounts and integration keys kept
// on this machine belong to the user they were kept for; when someone else signs in, all of it is
// cleared before their screens draw, so the new user never sees or sends with the previous one's.
//
// Signing out keeps the data on purpose: the same user signing back in (the usual case) finds
// their drafts, reminders and cached mail as they left them. Only a different user clears it.

import type { StoreApi } from "zustand";

import { deleteCredential } from "../host/credentials";
import type { User } from "../service/records";
import type { SessionState } from "../session";
import { forgetPersistedQueries } from "../storage/queryCache/persist";
import { appQueryClient } from "../storage/queryCache/queryClient";
import {
  secretName,
  STORED_STATE,
  type StoredEntry,
  type StoredName,
} from "../storage/storedState";
import { resetUserData } from "../storage/userData";

export const DATA_OWNER_KEY = STORED_STATE.dataOwner.key;

const ENTRIES = Object.entries(STORED_STATE) as [StoredName, StoredEntry][];

/** Where the stored-state table keeps a user's data, for one kind of place. */
function userOwned(place: NonNullable<StoredEntry["place"]>): string[] {
  return ENTRIES.filter(([, e]) => e.owner === "user" && (e.place ?? "key") === place).map(
    ([, e]) => e.key,
  );
}

/**
 * The owner key: the address in lower case. The user record does not promise an id, so an id
 * would make the same user look like two. Null without an address.
 */
export function ownerOf(user: User | null): string | null {
  const address = user?.email.trim().normalize("NFC").toLowerCase() ?? "";
  return address === "" ? null : address;
}

// Earlier versions kept the user's id when the answer had one; an address always has an "@".
function isLegacyId(owner: string): boolean {
  return !owner.includes("@");
}

/** Whether `previous`, as stored, names the user now signing in. */
function sameOwner(previous: string, user: User, owner: string): boolean {
  if (previous === owner) return true;
  // A stored id names the same user only through the same id; an answer without one cannot
  // prove it, and another user's data must never be shown.
  return isLegacyId(previous) && user.id === previous;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function removeUserKeys(store: Storage): void {
  const keys = userOwned("key");
  const prefixes = userOwned("prefix");
  for (let i = 0; i < store.length; i++) {
    const key = store.key(i);
    if (key !== null && prefixes.some((prefix) => key.startsWith(prefix))) keys.push(key);
  }
  for (const key of keys) store.removeItem(key);
}

function deleteDatabases(): Promise<void>[] {
  return userOwned("database").map(
    (name) =>
      new Promise<void>((resolve) => {
        try {
          const request = indexedDB.deleteDatabase(name);
          // An open connection elsewhere is asked to close; the delete finishes when it has.
          request.onsuccess = request.onerror = () => {
            resolve();
          };
        } catch {
          resolve();
        }
      }),
  );
}

function warnOnFailure(what: string) {
  return (error: unknown) => {
    console.warn(`[tarvel] ${what} van de vorige gebruiker konden niet worden gewist`, error);
  };
}

/**
 * Clears the data of the previous user. Everything held in memory is cleared before this
 * returns; the promise settles when the databases and the credential store are done too.
 */
export function clearUserData(): Promise<unknown> {
  appQueryClient().clear();
  const pending: Promise<unknown>[] = [forgetPersistedQueries().catch(warnOnFailure("mail"))];
  const store = storage();
  try {
    if (store) removeUserKeys(store);
  } catch (error) {
    warnOnFailure("lokale gegevens")(error);
  }
  pending.push(...deleteDatabases());
  // The stores in memory: each persisted store registered what of it is the user's.
  pending.push(resetUserData());
  // Also the keys the records did not hold this run (a read that failed at start).
  for (const [name, entry] of ENTRIES) {
    for (const field of entry.secretFields ?? []) {
      pending.push(deleteCredential(secretName(name, field)).catch(warnOnFailure("sleutels")));
    }
  }
  return Promise.all(pending);
}

function readOwner(store: Storage | null): string | null {
  try {
    return store?.getItem(DATA_OWNER_KEY) ?? null;
  } catch {
    return null;
  }
}

/**
 * Called when `user` is signed in. The first user seen on an installation adopts the data that
 * is already there (earlier versions recorded no owner); a different user gets a clean start.
 * An owner stored as an id by an earlier version is rewritten to the address when it matches.
 */
export function claimUserData(user: User): Promise<unknown> {
  const owner = ownerOf(user);
  if (owner === null) return Promise.resolve();
  const store = storage();
  const previous = readOwner(store);
  if (previous === owner) return Promise.resolve();
  const keep = previous === null || sameOwner(previous, user, owner);
  const clearing = keep ? Promise.resolve() : clearUserData();
  try {
    store?.setItem(DATA_OWNER_KEY, owner);
  } catch {
    // Unrecorded, the next start compares again and at worst clears once more.
  }
  return clearing;
}

/**
 * Watches the session: each time a user is signed in, the data is claimed for them before the
 * change reaches the screens. Guests and the demo change nothing. Returns the unsubscribe.
 */
export function watchDataOwner(session: StoreApi<SessionState>): () => void {
  const check = (state: SessionState, previous: SessionState | null) => {
    if (state.status !== "authenticated" || !state.user) return;
    const signedIn = previous?.status !== "authenticated";
    if (!signedIn && ownerOf(previous?.user ?? null) === ownerOf(state.user)) return;
    void claimUserData(state.user);
  };
  check(session.getState(), null);
  return session.subscribe(check);
}
