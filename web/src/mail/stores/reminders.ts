// Reminders: kept in local storage (demo seeds excluded), mirrored to the service one at a time,
// and merged with the service's list after every sign-in step. The transition table, the
// loading rules and the merge are the engine's; failures of the mirror are swallowed, since the
// local copy stays authoritative and goes out again with its next change.

import { useStore } from "zustand";

import { call, type Reminder } from "../../engine";
import * as api from "../../service/api";
import { useSessionStore } from "../../session";
import { createPersistedStore } from "../../storage/persistedStore";

export type { Reminder };

const SEED_PREFIX = "rem-seed-";
const isSeed = (id: string) => id.startsWith(SEED_PREFIX);

const signedInUser = () => {
  const { status, user } = useSessionStore.getState();
  return status === "authenticated" && user !== null;
};

interface RemindersData {
  reminders: Reminder[];
  hydrated: boolean;
}

interface RemindersOps {
  upsert: (reminder: Reminder) => void;
  /** Only demo seeds are deleted; a user's reminder ends in a cancelled state instead. */
  remove: (id: string) => void;
  removeMany: (ids: string[]) => number;
  /** The list as the repository holds it now (the store follows every change itself). */
  refresh: () => void;
}

function createRemindersStore() {
  return createPersistedStore<RemindersData, RemindersOps>(
    "reminders",
    {
      defaults: () => ({ reminders: [], hydrated: false }),
      load: (text) => {
        const { reminders, dropped } = call("reminders.load", {
          ...(text === null ? {} : { text }),
          withSeeds: useSessionStore.getState().status !== "authenticated",
          now: Date.now(),
        });
        if (dropped > 0)
          console.warn(`[tarvel] ${dropped} onleesbare herinnering(en) overgeslagen`);
        return { state: { reminders, hydrated: false }, rewrite: false };
      },
      write: ({ reminders }) => JSON.stringify(call("reminders.toStore", { reminders })),
    },
    (set, get) => ({
      upsert: (reminder) => {
        set((s) => ({
          reminders: s.reminders.some((r) => r.id === reminder.id)
            ? s.reminders.map((r) => (r.id === reminder.id ? reminder : r))
            : [...s.reminders, reminder],
        }));
        syncToServer(reminder);
      },
      remove: (id) => {
        get().removeMany([id]);
      },
      removeMany: (ids) => {
        const gone = new Set(ids.filter(isSeed));
        const before = get().reminders.length;
        if (gone.size > 0) set((s) => ({ reminders: s.reminders.filter((r) => !gone.has(r.id)) }));
        return before - get().reminders.length;
      },
      refresh: () => {
        set((s) => ({ reminders: [...s.reminders] }));
      },
    }),
  );
}

let store: ReturnType<typeof createRemindersStore> | null = null;

/** The one reminders store of this run (made on first use). */
export function remindersStore() {
  store ??= createRemindersStore();
  return store;
}

export function useReminders<T>(selector: (state: RemindersData & RemindersOps) => T): T {
  return useStore(remindersStore(), selector);
}

function syncToServer(reminder: Reminder): void {
  if (!signedInUser() || isSeed(reminder.id)) return;
  api.putReminder(reminder).catch((error: unknown) => {
    console.info("[tarvel] herinnering niet naar de service gestuurd", error);
  });
}

/** The repository's reading side, for code outside React. */
export const reminderRepo = {
  list: (): Reminder[] => remindersStore().getState().reminders,
  get: (id: string) => reminderRepo.list().find((r) => r.id === id),
  forTarget: (type: string, id: string) =>
    reminderRepo.list().filter((r) => r.targetType === type && r.targetId === id),
  upsert: (reminder: Reminder) => remindersStore().getState().upsert(reminder),
  remove: (id: string) => remindersStore().getState().remove(id),
  removeMany: (ids: string[]) => remindersStore().getState().removeMany(ids),
  hydrated: () => remindersStore().getState().hydrated,
};

/**
 * Merges the service's reminders into the local ones (after a sign-in step). The seeds go first;
 * a failing read leaves the local reminders as they are.
 */
export async function hydrateRemindersFromServer(): Promise<void> {
  if (!signedInUser()) return;
  const s = remindersStore();
  s.setState({ reminders: s.getState().reminders.filter((r) => !isSeed(r.id)) });
  let body: unknown;
  try {
    body = await api.listReminders();
  } catch (error) {
    console.info("[tarvel] herinneringen van de service niet gelezen", error);
    return;
  }
  const { reminders, sendBack } = call("reminders.hydrate", {
    local: s.getState().reminders,
    body,
  });
  s.setState({ reminders, hydrated: true });
  for (const reminder of sendBack) syncToServer(reminder);
}

/** After a thread move: its active automatic reminders are cancelled (archive, spam, trash). */
export function cancelAutoRemindersForMove(
  threadId: string,
  move: "archive" | "spam" | "trash",
): void {
  const changed = call("reminders.cancelForMove", {
    reminders: reminderRepo.list(),
    threadId,
    move,
    now: Date.now(),
  });
  for (const reminder of changed) reminderRepo.upsert(reminder);
}

/** For tests: the next use makes a fresh store from storage. */
export function resetRemindersStoreForTest(): void {
  store = null;
}
