// @vitest-environment jsdom
// The mailbox list as drawn from the session's connections and the accounts: which rows, which
// buttons are offered, and the busy state of a running sync.

import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import type { Connection } from "../../service/records";
import { deferred, stubService } from "../../service/testing";
import { useSessionStore } from "../../session";
import { cleanup, click, render } from "../../ui/renderForTest";
import { accountsStore, resetAccountsStoreForTest } from "../accounts/AccountsStore";
import { runAccountSync } from "../accounts/accountSync";
import { useManualSyncStore } from "../accounts/manualSync";
import { resetSettingsStoreForTest } from "../SettingsStore";
import { MailboxesSection } from "./MailboxesSection";

beforeAll(initEngineForTests);

const GMAIL: Connection = {
  id: "c1",
  provider: "gmail",
  email: "anne@gmail.com",
  displayName: "Anne",
  lastSyncedAt: "2026-12-15T08:30:00.000Z",
};

const texts = (root: HTMLElement, selector: string) =>
  [...root.querySelectorAll(selector)].map((node) => node.textContent);
const button = (root: HTMLElement, name: string) =>
  [...root.querySelectorAll("button")].find((b) => b.textContent?.trim() === name) ?? null;

async function show(connections: Connection[]) {
  const service = stubService();
  service.on("GET /auth/connections", { body: { items: connections } });
  useSessionStore.setState({ status: "authenticated", connections, connectionsLoaded: true });
  runAccountSync(connections);
  const root = render(<MailboxesSection addMailbox={null} />);
  await act(() => new Promise((done) => setTimeout(done, 0)));
  return { root, service };
}

beforeEach(() => {
  localStorage.clear();
  resetSettingsStoreForTest();
  resetAccountsStoreForTest();
  useManualSyncStore.setState({ running: {} });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("MailboxesSection", () => {
  it("says so when nothing is connected", async () => {
    const { root } = await show([]);
    expect(root.textContent).toContain("Nog geen gekoppelde mailbox");
    expect(root.querySelector('[role="status"]')?.textContent).toBe(
      "Geen actieve OAuth-koppelingen",
    );
    expect(button(root, "Sync Gmail")?.disabled).toBe(true);
    expect(button(root, "Sync Outlook")?.disabled).toBe(true);
  });

  it("lists the connection and offers removal only for an extra local account", async () => {
    const { root, service } = await show([GMAIL]);
    act(() => {
      accountsStore().getState().addAccount({ email: "lokaal@example.nl", makeActive: false });
    });

    expect(service.calls.map((c) => c.route)).toEqual(
      expect.arrayContaining(["GET /auth/connections"]),
    );
    expect(texts(root, ".settings-row__text span")).toEqual([
      expect.stringMatching(/^gmail — anne@gmail\.com · laatste sync \d\d-\d\d-2026,? \d\d:\d\d$/),
      "anne@gmail.com — gekoppeld aan OAuth",
      "lokaal@example.nl — lokaal (mock of handmatig)",
    ]);
    expect(button(root, "Loskoppelen")).not.toBeNull();
    expect(button(root, "Sync Gmail")?.disabled).toBe(false);
    expect(button(root, "Sync Outlook")?.disabled).toBe(true);
    expect(texts(root, "button").filter((t) => t === "Verwijderen")).toHaveLength(1);

    click(button(root, "Verwijderen"));
    expect(
      accountsStore()
        .getState()
        .accounts.map((a) => a.email),
    ).toEqual(["anne@gmail.com"]);
  });

  it("shows a running sync as busy and offers no second start", async () => {
    const { root, service } = await show([GMAIL]);
    const answer = deferred<{ body: unknown }>();
    service.on("POST /mail/sync/gmail", () => answer.promise);

    click(button(root, "Sync Gmail"));
    expect(button(root, "Sync Gmail")?.disabled).toBe(true);
    expect(button(root, "Sync Gmail")?.getAttribute("aria-busy")).toBe("true");

    await act(async () => {
      answer.resolve({ body: { threadsUpserted: 1, mailsUpserted: 1, connectionErrors: [] } });
      await new Promise((done) => setTimeout(done, 0));
    });
    expect(button(root, "Sync Gmail")?.disabled).toBe(false);
  });
});
