// The people the user writes to and hears from, ranked for autocomplete. Kept per user in local
// storage; counting, the stored record's migration and the ranking are the engine's rules.

import { useStore } from "zustand";

import { call } from "../engine";
import type { Message, Participant } from "../mail";
import { createPersistedStore } from "../storage/persistedStore";
import type { StoredContact } from "./engineTypes";

export type { StoredContact };

interface ContactsData {
  contacts: Record<string, StoredContact>;
  backfilledAccounts: Record<string, boolean>;
}

interface ContactsOps {
  record: (people: Participant[], heard?: boolean) => void;
  markBackfilled: (accountId: string) => void;
  clear: () => void;
}

const empty = (): ContactsData => ({ contacts: {}, backfilledAccounts: {} });

function createContactsStore() {
  return createPersistedStore<ContactsData, ContactsOps>(
    "contacts",
    {
      defaults: empty,
      migrate: (state, version) => call("contacts.migrate", { state, version }),
    },
    (set, get) => ({
      record: (people, heard = false) => {
        if (people.length === 0) return;
        const contacts = call("contacts.record", {
          contacts: get().contacts,
          people: people.map((p) =>
            p.name ? { email: p.email, name: p.name } : { email: p.email },
          ),
          now: Date.now(),
          heard,
        });
        set({ contacts });
      },
      markBackfilled: (accountId) =>
        set({ backfilledAccounts: { ...get().backfilledAccounts, [accountId]: true } }),
      clear: () => set(empty()),
    }),
  );
}

let store: ReturnType<typeof createContactsStore> | null = null;

export function contactsStore() {
  store ??= createContactsStore();
  return store;
}

export function useContacts<T>(selector: (state: ContactsData & ContactsOps) => T): T {
  return useStore(contactsStore(), selector);
}

/** Counts one more use of each address and remembers its name. */
export function recordContacts(people: Participant[]): void {
  contactsStore().getState().record(people);
}

/** Makes the people of received mail known to autocomplete without counting a use. */
export function recordHeardFrom(messages: readonly Message[]): void {
  const people = messages.flatMap((m) => [m.from, ...m.to, ...m.cc]);
  contactsStore().getState().record(people, true);
}

export function resetContactsStoreForTest(): void {
  store = null;
}
