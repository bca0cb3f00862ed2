// @vitest-environment jsdom
// The accounts list as stored: loading (bad records dropped, the rest kept), the operations'
// effect on storage, and the per-user reset.

import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { resetUserData } from "../../storage/userData";
import {
  ACCOUNTS_STORAGE_KEY,
  accountsStore,
  activeAccountOf,
  resetAccountsStoreForTest,
} from "./AccountsStore";

beforeAll(initEngineForTests);

// What a new installation starts with (written out: the table below is built before the engine loads).
const DEFAULTS = {
  accounts: [
    { id: "acc-personal", email: "jij@example.com", displayName: "Persoonlijk", color: "#14b8a6" },
  ],
  activeAccountId: "acc-personal",
};

const GMAIL = {
  id: "acc-1",
  email: "anne@gmail.com",
  displayName: "Anne",
  color: "#22d3ee",
  providerConnectionId: "c1",
  providerType: "gmail",
  connectionStatus: "connected",
  externalAccountId: "gmail:anne@gmail.com",
};

const stored = () =>
  JSON.parse(localStorage.getItem(ACCOUNTS_STORAGE_KEY) ?? "null") as {
    state: { accounts: { id: string }[]; activeAccountId: string };
    version: number;
  };

function open(record?: unknown) {
  if (record !== undefined) {
    localStorage.setItem(
      ACCOUNTS_STORAGE_KEY,
      typeof record === "string" ? record : JSON.stringify(record),
    );
  }
  resetAccountsStoreForTest();
  return accountsStore();
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("loading", () => {
  it.each<[string, unknown, unknown]>([
    ["nothing stored", undefined, DEFAULTS],
    ["unreadable text", "{nope", DEFAULTS],
    ["an empty list", { state: { accounts: [] }, version: 1 }, DEFAULTS],
    [
      "a stored list",
      { state: { accounts: [GMAIL], activeAccountId: "acc-1" }, version: 1 },
      { accounts: [GMAIL], activeAccountId: "acc-1" },
    ],
    [
      "bad records among good ones",
      {
        state: {
          accounts: [null, { id: "", email: "x" }, GMAIL, { id: "acc-2", email: 3 }, "acc-3"],
          activeAccountId: "acc-1",
        },
        version: 1,
      },
      { accounts: [GMAIL], activeAccountId: "acc-1" },
    ],
    [
      "only bad records",
      { state: { accounts: [{ id: 7 }], activeAccountId: "acc-1" }, version: 1 },
      DEFAULTS,
    ],
    [
      "an optional field of the wrong kind",
      {
        state: { accounts: [{ ...GMAIL, providerType: "imap", providerConnectionId: 5 }] },
        version: 1,
      },
      {
        accounts: [
          {
            id: "acc-1",
            email: "anne@gmail.com",
            displayName: "Anne",
            color: "#22d3ee",
            connectionStatus: "connected",
            externalAccountId: "gmail:anne@gmail.com",
          },
        ],
        activeAccountId: "acc-personal",
      },
    ],
  ])("from %s", (_case, record, expected) => {
    const { accounts, activeAccountId } = open(record).getState();
    expect({ accounts, activeAccountId }).toEqual(expected);
  });
});

describe("operations", () => {
  it("adds, activates, edits and removes, writing the record each time", () => {
    const store = open();
    const added = store.getState().addAccount({ email: "werk@bedrijf.nl" });
    expect(added).toMatchObject({
      email: "werk@bedrijf.nl",
      displayName: "werk",
      color: "#22d3ee",
    });
    expect(added.id).toMatch(/^acc-\d+-[0-9a-z]{4}$/);
    expect(stored()).toMatchObject({ version: 1, state: { activeAccountId: added.id } });

    store.getState().updateAccount(added.id, { displayName: "Werk" });
    store.getState().setActiveAccount("acc-unknown");
    expect(activeAccountOf(store.getState())?.displayName).toBe("Werk");

    store.getState().removeAccount(added.id);
    expect(stored().state).toEqual(DEFAULTS);
    // The last account stays.
    store.getState().removeAccount("acc-personal");
    expect(store.getState().accounts).toHaveLength(1);
  });

  it("starts over from the defaults when another user's data is reset", async () => {
    const store = open({ state: { accounts: [GMAIL], activeAccountId: "acc-1" }, version: 1 });
    await resetUserData();
    const { accounts, activeAccountId } = store.getState();
    expect({ accounts, activeAccountId }).toEqual(DEFAULTS);
    expect(stored().state).toEqual(DEFAULTS);
  });
});
