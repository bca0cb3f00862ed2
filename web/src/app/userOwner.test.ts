// @vitest-environment jsdom
import { IDBFactory } from "fake-indexeddb";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { settingsDefaults } from "../engine";
import { initEngineForTests } from "../engine/testing";
import { resetCredentialsForTest } from "../host/credentials";
import { installFakeCredentialHost } from "../host/testing";
import type { User } from "../service/records";
import { useSessionStore } from "../session";
import { initSettings, resetSettingsStoreForTest, settingsStore } from "../settings/SettingsStore";
import { closeCacheDatabaseForTest, readRecord, writeRecord } from "../storage/queryCache/database";
import { appQueryClient, resetAppQueryClientForTest } from "../storage/queryCache/queryClient";
import { STORED_STATE, type StoredEntry } from "../storage/storedState";
import { registerUserDataReset } from "../storage/userData";
import { DATA_OWNER_KEY, watchDataOwner } from "./userOwner";

const ANNA: User = { id: "u-anna", email: "anna@example.nl" };
const BOB: User = { email: " Bob@Example.NL " };

// What a user leaves on this installation, by the user it belongs to.
const secrets = new Map<string, string>();
const inMemory = { drafts: [] as string[] };
registerUserDataReset("test-drafts", () => {
  inMemory.drafts = [];
});

async function leaveData(user: string): Promise<void> {
  localStorage.setItem("tarvel-drafts-v1", JSON.stringify([{ id: `draft-${user}` }]));
  localStorage.setItem("tarvel:recentSearches", JSON.stringify([user]));
  localStorage.setItem(`tarvel.appointmentCard.m-${user}`, "added");
  inMemory.drafts = [`draft-${user}`];
  appQueryClient().setQueryData(["threads", "inbox"], { owner: user });
  await writeRecord("queries", { ts: Date.now(), version: 4, entries: [] });
  const settings = settingsStore().getState();
  settings.setAccount({ displayName: user });
  settings.setIntegrations({
    slackWebhookUrl: `https://hooks.example/${user}`,
    slackChannel: user,
  });
  await vi.waitFor(() => {
    expect(secrets.get("integration.slackWebhookUrl")).toContain(user);
  });
}

function userData() {
  const settings = settingsStore().getState();
  return {
    drafts: localStorage.getItem("tarvel-drafts-v1"),
    searches: localStorage.getItem("tarvel:recentSearches"),
    cards: Object.keys(localStorage).filter((key) => key.startsWith("tarvel.appointmentCard.")),
    inMemory: inMemory.drafts,
    queries: appQueryClient().getQueryData(["threads", "inbox"]),
    name: settings.account.displayName,
    channel: settings.integrations.slackChannel,
    webhook: settings.integrations.slackWebhookUrl,
  };
}

const none = () => {
  const { account, integrations } = structuredClone(settingsDefaults);
  return {
    drafts: null,
    searches: null,
    cards: [],
    inMemory: [],
    queries: undefined,
    name: account.displayName,
    channel: integrations.slackChannel,
    webhook: "",
  };
};

function signIn(user: User): void {
  useSessionStore.setState({ status: "authenticated", user, demo: false });
}

function signOut(): void {
  useSessionStore.setState({ status: "guest", user: null });
}

const initial = useSessionStore.getState();
let unwatch = () => {};

beforeAll(initEngineForTests);

beforeEach(async () => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  localStorage.clear();
  secrets.clear();
  installFakeCredentialHost(secrets);
  await initSettings();
  settingsStore().getState().setAppearance({ theme: "dark" });
  localStorage.setItem("tarvel_welcomed", "1");
  unwatch = watchDataOwner(useSessionStore);
});

afterEach(() => {
  unwatch();
  useSessionStore.setState(initial, true);
  resetAppQueryClientForTest();
  closeCacheDatabaseForTest();
  resetSettingsStoreForTest();
  resetCredentialsForTest();
  delete window.__TARVEL_HOST__;
  vi.unstubAllGlobals();
});

afterAll(() => {
  registerUserDataReset("test-drafts", () => undefined);
});

describe("per-user data", () => {
  it("the first user on an installation adopts the data already there", async () => {
    await leaveData("anna");
    signIn(ANNA);
    expect(userData()).toMatchObject({ searches: '["anna"]', name: "anna" });
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("anna@example.nl");
  });

  it("another user starts clean, before anything draws; the installation's settings stay", async () => {
    localStorage.setItem(DATA_OWNER_KEY, "anna@example.nl");
    await leaveData("anna");
    indexedDB.open("tarvel-compose-attachments-v1", 1).onsuccess = (event) => {
      (event.target as IDBOpenDBRequest).result.close();
    };

    signIn(BOB);
    // Synchronously: what a screen could show is gone already.
    expect(userData()).toEqual(none());
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("bob@example.nl");

    await vi.waitFor(async () => {
      expect(secrets.size).toBe(0);
      expect(await readRecord("queries")).toBeUndefined();
      const names = (await indexedDB.databases()).map((database) => database.name);
      expect(names).not.toContain("tarvel-compose-attachments-v1");
    });
    expect(settingsStore().getState().appearance.theme).toBe("dark");
    expect(localStorage.getItem("tarvel_welcomed")).toBe("1");
  });

  it("the previous user's data goes again when the first one comes back", async () => {
    localStorage.setItem(DATA_OWNER_KEY, "anna@example.nl");
    signIn(BOB);
    await leaveData("bob");
    signOut();
    signIn(ANNA);
    expect(userData()).toEqual(none());
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("anna@example.nl");
  });

  // The owner is the address: whether an answer carries an id, and how the address is cased,
  // does not make the same user a stranger.
  it.each<[string, string, User, boolean, string]>([
    [
      "an answer without the id",
      "anna@example.nl",
      { email: "anna@example.nl" },
      true,
      "anna@example.nl",
    ],
    ["an answer with a new id", "anna@example.nl", { ...ANNA, id: "u-2" }, true, "anna@example.nl"],
    [
      "the address in capitals",
      "anna@example.nl",
      { email: " ANNA@Example.nl" },
      true,
      "anna@example.nl",
    ],
    ["an id stored by an earlier version, same id", "u-anna", ANNA, true, "anna@example.nl"],
    ["an id stored by an earlier version, other id", "u-bob", ANNA, false, "anna@example.nl"],
    [
      "an id stored by an earlier version, no id",
      "u-anna",
      { email: "anna@example.nl" },
      false,
      "anna@example.nl",
    ],
  ])("stored owner vs %s", async (_case, stored, user, kept, owner) => {
    localStorage.setItem(DATA_OWNER_KEY, stored);
    await leaveData("anna");
    const before = userData();
    signIn(user);
    expect(userData()).toEqual(kept ? before : none());
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe(owner);
  });

  it("signing out and in again as the same user keeps everything", async () => {
    localStorage.setItem(DATA_OWNER_KEY, "bob@example.nl");
    await leaveData("bob");
    const before = userData();
    signIn(BOB);
    signOut();
    useSessionStore.setState({ demo: true });
    signIn({ ...BOB, displayName: "Bob" });
    expect(userData()).toEqual(before);
  });

  it("guests and the demo change nothing", async () => {
    localStorage.setItem(DATA_OWNER_KEY, "anna@example.nl");
    await leaveData("anna");
    const before = userData();
    signOut();
    useSessionStore.setState({ demo: true });
    expect(userData()).toEqual(before);
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("anna@example.nl");
  });

  it("a different user's sign-in removes exactly the keys the table gives to the user", () => {
    const entries = Object.values(STORED_STATE as Record<string, StoredEntry>);
    const keyOf = (entry: StoredEntry) =>
      entry.place === "prefix" ? `${entry.key}m-1` : entry.key;
    const kept = entries.filter((entry) => entry.place !== "database");
    localStorage.clear();
    for (const entry of kept) localStorage.setItem(keyOf(entry), "x");
    localStorage.setItem("elsewhere", "x");
    localStorage.setItem(DATA_OWNER_KEY, "u-anna");

    signIn(BOB);

    const expected = kept
      .filter((entry) => entry.owner === "installation")
      .map(keyOf)
      .concat("elsewhere");
    expect(Object.keys(localStorage).sort()).toEqual(expected.sort());
  });
});
