// @vitest-environment jsdom
// Disconnecting a mailbox against the stubbed service: the confirmation, the requests, what the
// accounts and the provider setting become, the cache and the toasts; failures change nothing.

import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import type { Connection } from "../../service/records";
import { type Answer, stubService } from "../../service/testing";
import { useSessionStore } from "../../session";
import { appQueryClient, resetAppQueryClientForTest } from "../../storage/queryCache/queryClient";
import { useToastStore } from "../../toast/ToastStore";
import { resetSettingsStoreForTest, settingsStore } from "../SettingsStore";
import { accountsDefaults, accountsStore, resetAccountsStoreForTest } from "./AccountsStore";
import { runAccountSync } from "./accountSync";
import { disconnectMailbox, disconnectQuestion } from "./disconnect";

beforeAll(initEngineForTests);

const GMAIL = {
  id: "c1",
  provider: "gmail",
  email: "anne@gmail.com",
  displayName: "Anne",
} as const;
const OUTLOOK = { id: "c2", provider: "outlook", email: "anne@werk.nl" } as const;

const toastTexts = () => useToastStore.getState().toasts.map((t) => [t.message, t.durationMs]);

function signedInWith(connections: Connection[]) {
  useSessionStore.setState({ status: "authenticated", connections, connectionsLoaded: true });
  runAccountSync(connections);
}

beforeEach(() => {
  localStorage.clear();
  resetSettingsStoreForTest();
  resetAccountsStoreForTest();
  resetAppQueryClientForTest();
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("disconnectMailbox", () => {
  it("asks first and does nothing when the answer is no", async () => {
    signedInWith([GMAIL]);
    const service = stubService();
    const confirm = vi.fn(() => Promise.resolve(false));

    await expect(disconnectMailbox(GMAIL, confirm)).resolves.toBe(false);

    expect(confirm).toHaveBeenCalledWith(
      "Anne (gmail) loskoppelen? Tarvel stopt met synchroniseren van deze mailbox; je kunt later opnieuw koppelen.",
    );
    expect(disconnectQuestion("x")).toMatch(/^x loskoppelen\? /);
    expect(service.calls).toEqual([]);
    expect(toastTexts()).toEqual([]);
  });

  it("brings back the placeholder and the mock provider when the last mailbox goes", async () => {
    signedInWith([GMAIL]);
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/c1", { body: { ok: true } });
    service.on("GET /auth/connections", { body: { items: [] } });
    const queries = appQueryClient();
    queries.setQueryData(["threads", "inbox"], []);
    queries.setQueryData(["calendar", "week"], []);
    queries.setQueryData(["labels"], []);

    await expect(disconnectMailbox(GMAIL, () => Promise.resolve(true))).resolves.toBe(true);

    expect(service.calls.map((c) => c.route)).toEqual([
      "DELETE /auth/connections/by-id/c1",
      "GET /auth/connections",
    ]);
    expect(accountsStore().getState().accounts).toEqual([
      expect.objectContaining({
        ...accountsDefaults().accounts[0],
        providerType: "mock",
        connectionStatus: "disconnected",
      }),
    ]);
    expect(accountsStore().getState().accounts[0]).not.toHaveProperty("providerConnectionId");
    expect(settingsStore().getState().integrations.realProvider).toBe("mock");
    expect(queries.getQueryState(["threads", "inbox"])?.isInvalidated).toBe(true);
    expect(queries.getQueryState(["calendar", "week"])?.isInvalidated).toBe(true);
    expect(queries.getQueryState(["labels"])?.isInvalidated).toBe(false);
    expect(toastTexts()).toEqual([
      ["Anne (gmail) loskoppelen…", 2200],
      ["Anne (gmail) losgekoppeld.", 3500],
    ]);
  });

  it("removes only the mailbox's account and moves the provider to what is left", async () => {
    signedInWith([GMAIL, OUTLOOK]);
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/c1", { body: { ok: true } });
    service.on("GET /auth/connections", { body: { items: [OUTLOOK] } });

    await disconnectMailbox(GMAIL, () => Promise.resolve(true));

    expect(
      accountsStore()
        .getState()
        .accounts.map((a) => a.email),
    ).toEqual(["anne@werk.nl"]);
    expect(settingsStore().getState().integrations.realProvider).toBe("outlook-pending");
  });

  it.each<[string, Answer, string]>([
    ["refuses", { status: 500, body: { error: "Database op slot" } }, "Database op slot"],
    ["is down", "down", "Failed to fetch"],
    ["answers without a reason", { status: 502, body: { error: " " } }, "Loskoppelen mislukt"],
  ])("keeps everything and says why when the service %s", async (_case, answer, text) => {
    signedInWith([GMAIL]);
    const before = accountsStore().getState().accounts;
    const service = stubService();
    service.on("DELETE /auth/connections/by-id/c1", answer);
    service.on("GET /auth/connections", { body: { items: [GMAIL] } });

    await expect(disconnectMailbox(GMAIL, () => Promise.resolve(true))).resolves.toBe(false);

    expect(service.calls.map((c) => c.route)).toEqual([
      "DELETE /auth/connections/by-id/c1",
      "GET /auth/connections",
    ]);
    expect(accountsStore().getState().accounts).toEqual(before);
    expect(settingsStore().getState().integrations.realProvider).toBe("gmail-pending");
    expect(toastTexts()).toEqual([
      ["Anne (gmail) loskoppelen…", 2200],
      [text, 5200],
    ]);
  });
});
