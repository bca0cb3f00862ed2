// Stores kept in local storage as `{state, version}` under one key. Storage can be missing (private
// windows, tests) or full; the stores then keep working in memory and say so in the console only,
// so a refused write never breaks the operation that made the change.

import { create, type StoreApi, type UseBoundStore } from "zustand";

import { storedEntry, type StoredName } from "./storedState";
import { registerUserDataReset } from "./userData";

export interface PersistOptions<S extends object> {
  key: string;
  version: number;
  defaults: () => S;
  /** Brings a state stored under an older version up to date. */
  migrate?: (state: unknown, version: number) => Partial<S>;
  /** The part of the state that is written; all data fields when absent. */
  filter?: (state: S) => Partial<S>;
  /** Replaces the whole reading step (for records whose loading rules live elsewhere). */
  load?: (text: string | null) => { state: S; rewrite: boolean };
  /** Replaces the writing step: the text to store (for records kept in a form of their own). */
  write?: (state: S) => string;
  /** Which storage to use; local storage when absent. */
  storage?: () => Storage | null;
}

type SetState<S> = (patch: Partial<S> | ((state: S) => Partial<S>)) => void;

export function defaultStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Some browsers throw on the mere access when storage is switched off.
    return null;
  }
}

function storageOf<S extends object>(options: PersistOptions<S>): Storage | null {
  return (options.storage ?? defaultStorage)();
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Stored members over the defaults; a stored section keeps the default of a field it lacks. */
export function mergeOverDefaults<S extends object>(defaults: S, stored: unknown): S {
  if (!isPlainObject(stored)) return defaults;
  const merged: Record<string, unknown> = { ...(defaults as Record<string, unknown>) };
  for (const [name, value] of Object.entries(stored)) {
    const fallback = merged[name];
    merged[name] =
      isPlainObject(fallback) && isPlainObject(value) ? { ...fallback, ...value } : value;
  }
  return merged as S;
}

function readText<S extends object>(options: PersistOptions<S>): string | null {
  try {
    return storageOf(options)?.getItem(options.key) ?? null;
  } catch {
    return null;
  }
}

/** The state to start from and whether it must be written back (after a migration). */
export function loadPersisted<S extends object>(
  options: PersistOptions<S>,
): { state: S; rewrite: boolean } {
  const text = readText(options);
  if (options.load) return options.load(text);
  const defaults = options.defaults();
  if (text === null) return { state: defaults, rewrite: false };
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    // Left as it is until the next change: unreadable text is not ours to destroy early.
    console.warn(`[tarvel] "${options.key}" is geen geldige JSON; standaardwaarden gebruikt`);
    return { state: defaults, rewrite: false };
  }
  if (!isPlainObject(record)) return { state: defaults, rewrite: false };
  const version = typeof record.version === "number" ? record.version : 0;
  if (version === options.version) {
    return { state: mergeOverDefaults(defaults, record.state), rewrite: false };
  }
  if (!options.migrate) {
    console.warn(
      "State loaded from storage couldn't be migrated since no migrate function was provided",
    );
    return { state: defaults, rewrite: false };
  }
  try {
    const migrated = options.migrate(record.state ?? {}, version);
    return { state: mergeOverDefaults(defaults, migrated), rewrite: true };
  } catch (error) {
    console.warn(`[tarvel] "${options.key}" kon niet worden gemigreerd`, error);
    return { state: defaults, rewrite: false };
  }
}

/** The data members of a store's state: its operations are never stored. */
function dataOf<S extends object>(state: S): S {
  const data: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(state)) {
    if (typeof value !== "function") data[name] = value;
  }
  return data as S;
}

/** Writes the record; a refusal is warned about with the key and never thrown. */
export function writePersisted<S extends object>(options: PersistOptions<S>, state: S): void {
  const data = dataOf(state);
  const stored = options.filter ? options.filter(data) : data;
  try {
    const storage = storageOf(options);
    if (!storage) throw new Error("local storage is not available");
    const text = options.write
      ? options.write(data)
      : JSON.stringify({ state: stored, version: options.version });
    storage.setItem(options.key, text);
  } catch (error) {
    console.warn(
      `[tarvel] "${options.key}" kon niet worden opgeslagen; alleen in het geheugen`,
      error,
    );
  }
}

export type StoreOptions<S extends object> = Omit<PersistOptions<S>, "key" | "version">;

/** Where and in which version the stored-state table keeps `name`; refused when it is not there. */
export function persistOptions<S extends object>(
  name: StoredName,
  options: StoreOptions<S>,
): PersistOptions<S> {
  const { key, version } = storedEntry(name);
  if (version === undefined) throw new Error(`"${name}" heeft geen versie in de tabel`);
  return { ...options, key, version };
}

/** What a different user's sign-in resets in memory: all of a user's store, the user's parts of others. */
function userReset<S extends object>(name: StoredName, defaults: () => S, store: StoreApi<S>) {
  const { owner, userParts = [] } = storedEntry(name);
  if (owner === "user") return () => store.setState(defaults());
  if (userParts.length === 0) return null;
  return () => {
    const fresh = defaults() as Record<string, unknown>;
    store.setState(Object.fromEntries(userParts.map((part) => [part, fresh[part]])) as Partial<S>);
  };
}

/**
 * A Zustand store over the `{state, version}` record that the stored-state table declares as
 * `name`, written after every change; a different user's sign-in resets what is the user's.
 * `actions` receives a setter that merges a partial state, as Zustand's own does.
 */
export function createPersistedStore<S extends object, A extends object>(
  name: StoredName,
  storeOptions: StoreOptions<S>,
  actions: (set: SetState<S>, get: () => S & A) => A,
): UseBoundStore<StoreApi<S & A>> {
  const options = persistOptions(name, storeOptions);
  const { state, rewrite } = loadPersisted(options);
  const store = create<S & A>()((set, get) => ({
    ...state,
    ...actions(set as SetState<S>, get),
  }));
  if (rewrite) writePersisted(options, store.getState());
  store.subscribe((next) => {
    writePersisted(options, next);
  });
  const reset = userReset(name, options.defaults, store as unknown as StoreApi<S>);
  if (reset) registerUserDataReset(name, reset);
  return store;
}
