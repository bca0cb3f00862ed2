// @vitest-environment jsdom
// The account synchronisation hook over a session whose state the test sets: when it runs, what
// it writes to the accounts and the settings, and that a repeat run writes nothing.

import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import type { Connection } from "../../service/records";
import { useSessionStore } from "../../session";
import { cleanup, render } from "../../ui/renderForTest";
import { resetSettingsStoreForTest, settingsStore } from "../SettingsStore";
import { accountsDefaults, accountsStore, resetAccountsStoreForTest } from "./AccountsStore";
import { useAccountSync } from "./accountSync";

beforeAll(initEngineForTests);

const GMAIL: Connection = {
  id: "c1",
  provider: "gmail",
  email: "anne@gmail.com",
  displayName: "Anne",
};
const OUTLOOK: Connection = { id: "c2", provider: "outlook", email: "anne@werk.nl" };

function Probe() {
  useAccountSync();
  return null;
}

function session(patch: Partial<ReturnType<typeof useSessionStore.getState>>) {
  act(() => useSessionStore.setState(patch));
}

const accounts = () => accountsStore().getState().accounts;

beforeEach(() => {
  localStorage.clear();
  resetSettingsStoreForTest();
  resetAccountsStoreForTest();
  useSessionStore.setState({ status: "guest", connections: [], connectionsLoaded: true });
});

afterEach(cleanup);

describe("useAccountSync", () => {
  it("turns the placeholder into the first mailbox and takes its identity", () => {
    render(<Probe />);
    session({ status: "authenticated", connections: [GMAIL] });

    expect(accounts()).toEqual([
      expect.objectContaining({
        id: "acc-personal",
        email: "anne@gmail.com",
        displayName: "Anne",
        providerConnectionId: "c1",
        providerType: "gmail",
        connectionStatus: "connected",
        externalAccountId: "gmail:anne@gmail.com",
      }),
    ]);
    const { account, integrations } = settingsStore().getState();
    expect(account).toMatchObject({ email: "anne@gmail.com", displayName: "Anne" });
    expect(integrations.realProvider).toBe("gmail-pending");
  });

  it("follows changes of the list and writes only when something changed", () => {
    render(<Probe />);
    session({ status: "authenticated", connections: [GMAIL, OUTLOOK] });
    expect(accounts().map((a) => [a.email, a.providerConnectionId])).toEqual([
      ["anne@gmail.com", "c1"],
      ["anne@werk.nl", "c2"],
    ]);

    const writes = vi.spyOn(Storage.prototype, "setItem");
    session({ connections: [{ ...GMAIL }, { ...OUTLOOK }] });
    expect(writes).not.toHaveBeenCalled();

    session({ connections: [OUTLOOK] });
    expect(accounts().map((a) => a.email)).toEqual(["anne@werk.nl"]);
    expect(accountsStore().getState().activeAccountId).toBe(accounts()[0]?.id);
  });

  it.each<[string, Partial<ReturnType<typeof useSessionStore.getState>>]>([
    ["for a guest", { status: "guest", connections: [GMAIL] }],
    ["without connections", { status: "authenticated", connections: [] }],
  ])("leaves everything alone %s", (_case, patch) => {
    render(<Probe />);
    session(patch);
    const { accounts: list, activeAccountId } = accountsStore().getState();
    expect({ accounts: list, activeAccountId }).toEqual(accountsDefaults());
    expect(settingsStore().getState().integrations.realProvider).toBe("mock");
  });
});
