// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createPersistedStore, type StoreOptions } from "./persistedStore";
import type * as StoredState from "./storedState";
import type { StoredEntry, StoredName } from "./storedState";
import { resetUserData } from "./userData";

// The tests' own record: the table's "drafts" entry, kept under a test key in version 2.
const TEST_ENTRY: StoredEntry = { key: "tarvel-test", owner: "user", version: 2 };
vi.mock("./storedState", async (importOriginal) => {
  const real = await importOriginal<typeof StoredState>();
  return {
    ...real,
    storedEntry: (name: StoredName) => (name === "drafts" ? TEST_ENTRY : real.storedEntry(name)),
  };
});

interface Prefs {
  view: { mode: string; size: number };
  names: string[];
  draft?: string;
}

const options = (extra: Partial<StoreOptions<Prefs>> = {}): StoreOptions<Prefs> => ({
  defaults: () => ({ view: { mode: "list", size: 10 }, names: [] }),
  ...extra,
});

function makeStore(extra: Partial<StoreOptions<Prefs>> = {}) {
  return createPersistedStore("drafts", options(extra), (set) => ({
    rename: (names: string[]) => {
      set({ names });
    },
  }));
}

const stored = () => JSON.parse(localStorage.getItem("tarvel-test") ?? "null") as unknown;

describe("persisted store", () => {
  beforeEach(() => {
    localStorage.clear();
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ["corrupt JSON", "{not json"],
    ["a record that is no object", "[1,2]"],
  ])("starts from its defaults on %s and leaves other keys alone", (_case, text) => {
    localStorage.setItem("tarvel-test", text);
    localStorage.setItem("tarvel-other", JSON.stringify({ state: { a: 1 }, version: 1 }));
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const store = makeStore();
    expect(store.getState().view).toEqual({ mode: "list", size: 10 });
    expect(localStorage.getItem("tarvel-test")).toBe(text);
    expect(localStorage.getItem("tarvel-other")).toBe(
      JSON.stringify({ state: { a: 1 }, version: 1 }),
    );
  });

  it("merges a stored section over its defaults and writes data only after a change", () => {
    localStorage.setItem(
      "tarvel-test",
      JSON.stringify({ state: { view: { mode: "grid" }, names: ["a"] }, version: 2 }),
    );
    const store = makeStore({ filter: ({ view, names }) => ({ view, names }) });
    expect(store.getState().view).toEqual({ mode: "grid", size: 10 });
    store.getState().rename(["b"]);
    expect(stored()).toEqual({
      state: { view: { mode: "grid", size: 10 }, names: ["b"] },
      version: 2,
    });
  });

  it("migrates an older version and writes the result back at once", () => {
    localStorage.setItem("tarvel-test", JSON.stringify({ state: { names: "x" }, version: 1 }));
    const migrate = vi.fn((state: unknown) => ({
      names: [String((state as { names: string }).names)],
    }));
    const store = makeStore({ migrate });
    expect(migrate).toHaveBeenCalledWith({ names: "x" }, 1);
    expect(store.getState().names).toEqual(["x"]);
    expect(stored()).toEqual({
      state: { view: { mode: "list", size: 10 }, names: ["x"] },
      version: 2,
    });
  });

  it("keeps its defaults when an older version has no migration", () => {
    localStorage.setItem("tarvel-test", JSON.stringify({ state: { names: ["old"] }, version: 1 }));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(makeStore().getState().names).toEqual([]);
    expect(warn).toHaveBeenCalledWith(
      "State loaded from storage couldn't be migrated since no migrate function was provided",
    );
  });

  it.each([
    [
      "a refused write",
      () => {
        vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
          throw new DOMException("full", "QuotaExceededError");
        });
        return undefined;
      },
    ],
    ["no storage at all", () => () => null],
  ])("on %s warns with the key and the change stands", (_case, arrange) => {
    const storage = arrange();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const store = makeStore(storage ? { storage } : {});
    expect(() => {
      store.getState().rename(["kept"]);
    }).not.toThrow();
    expect(store.getState().names).toEqual(["kept"]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('"tarvel-test"'), expect.anything());
  });

  it("is made only from an entry of the stored-state table that has a version", () => {
    const make = (name: string) => () =>
      // @ts-expect-error a name the table lacks fails type checking
      createPersistedStore(name, options(), () => ({}));
    expect(make("no-such-store")).toThrow(/niet in de tabel/);
    expect(make("toString")).toThrow(/niet in de tabel/);
    expect(() => createPersistedStore("collab", options(), () => ({}))).toThrow(/geen versie/);
  });

  it("of a user starts from its defaults when a different user's data is cleared", async () => {
    const store = makeStore();
    store.getState().rename(["anna"]);
    await resetUserData();
    expect(store.getState().names).toEqual([]);
    expect(typeof store.getState().rename).toBe("function");
  });
});
