// Runs the real WebAssembly engine (the CommonJS build) through the typed wrappers.

import { beforeAll, describe, expect, it } from "vitest";

import versionFile from "../../../VERSION?raw";
import {
  accentSwatches,
  accentSwatchIndex,
  accountsAfterDisconnect,
  accountShortLabel,
  activeAccount,
  addAccount,
  addCategory,
  canonicalTime,
  connectionIdOf,
  connectionLabel,
  engineCall,
  EngineError,
  engineVersion,
  errorText,
  folderForView,
  hourRange,
  importCalendarDone,
  importConnectionIndex,
  importConstants,
  importProviderLabel,
  importRound,
  inActiveMailboxScope,
  inLinkedMailboxScope,
  isAccountLinked,
  labelMarkers,
  linkedMailboxes,
  loadSettings,
  mailboxScope,
  makeId,
  mergePrivacy,
  migrateSettings,
  parseTime,
  persistedQueryKinds,
  queryCacheConstants,
  queryCacheRestorable,
  removeAccount,
  removeCategory,
  reorderCategories,
  resetAllSettings,
  resetSettingsSection,
  resolveAppearance,
  roundUndoSendMs,
  selectQueriesForDisk,
  serializeAttachment,
  settingsDefaults,
  splitCredentials,
  syncAccounts,
  syncFailureText,
  syncResultText,
  threadSummary,
  throttleMessage,
  toggleWorkday,
  translate,
  updateCategory,
  waitingDays,
} from "./index";
import { initEngineForTests } from "./testing";
import type { SummaryMessage } from "./types";

beforeAll(initEngineForTests);

const message = (id: string, receivedAt: string, from: string, bodyText = ""): SummaryMessage => ({
  id,
  accountId: "conn-1",
  threadId: "gmail:conn-1:t1",
  from: { email: from },
  to: [{ email: "ik@example.nl" }],
  subject: `Re: Offerte ${id}`,
  bodyText,
  attachments: [],
  receivedAt,
  status: "read",
  labels: [],
});

describe("engine", () => {
  it("reports the version in the VERSION file (a stale engine build fails here)", () => {
    expect(engineVersion()).toBe(versionFile.trim());
  });

  it.each([
    ["2026-12-15T10:30:00+01:00", "2026-12-15T09:30:00.000Z"],
    ["2026-12-15t09:30:00.123456z", "2026-12-15T09:30:00.123Z"],
    ["2026-12-15", "2026-12-15T00:00:00.000Z"],
  ])("rewrites %s to the canonical form, as Date does", (time, canonical) => {
    expect(canonicalTime(time)).toBe(canonical);
    expect(canonical).toBe(new Date(Date.parse(time)).toISOString());
  });

  it.each([
    ["gmail:conn-1:abc", "conn-1"],
    ["imap:conn-1:abc", null],
    ["udraft-thr-gmail:conn-1:abc", null],
  ])("finds the connection of %s", (id, connection) => {
    expect(connectionIdOf(id)).toBe(connection);
  });

  it("builds a thread summary with canonical times and a 200-unit snippet", () => {
    const long = `${"x".repeat(199)}😀 rest`;
    const summary = threadSummary([
      message("m2", "2026-12-15T10:30:00+01:00", "ann@example.nl", long),
      message("m1", "2026-12-15T09:00:00Z", "bob@example.nl"),
    ]);
    expect(summary.mailIds).toEqual(["m1", "m2"]);
    expect(summary.subject).toBe("Offerte m1");
    expect(summary.lastActiveAt).toBe("2026-12-15T09:30:00.000Z");
    expect(summary.latestSnippet).toBe("x".repeat(199));
    expect(summary.participants.map((p) => p.email)).toEqual([
      "bob@example.nl",
      "ik@example.nl",
      "ann@example.nl",
    ]);
  });

  it("applies the mailbox rules to accounts", () => {
    const accounts = [
      { id: "acc-1", email: "ik@Voorbeeld.NL", displayName: "Ik", providerConnectionId: "conn-1" },
      { id: "acc-2", email: "ik@werk.nl", displayName: "Werk", providerConnectionId: "conn-2" },
    ];
    const other = { id: "gmail:conn-2:t", accountId: "conn-2" };
    expect(inActiveMailboxScope(other, "acc-1", accounts)).toBe(false);
    expect(inLinkedMailboxScope(other, accounts)).toBe(true);
    expect(linkedMailboxes(accounts)).toEqual(accounts);
    expect(accountShortLabel(accounts[0]!)).toBe("voorbeeld.nl");
    expect(folderForView("outlook-inbox-subfolders", "outlook_mailbox_nested")).toBe(
      "outlook_mailbox_nested",
    );
    expect(labelMarkers(["vip/board", "SENT"])).toMatchObject({
      vip: true,
      sent: true,
      bulk: false,
    });
  });

  it("makes client ids and serialises attachment bytes", () => {
    expect(makeId("acc", 1797327000000, "k3x9")).toBe("acc-1797327000000-k3x9");
    const bytes = new TextEncoder().encode("foobar");
    expect(serializeAttachment(bytes, { filename: "a.txt", mimeType: "text/plain" })).toEqual({
      filename: "a.txt",
      mimeType: "text/plain",
      contentBase64: btoa("foobar"),
    });
    // Larger than the initial memory: the bytes must survive the memory growing.
    const big = new Uint8Array(17_000_000).fill(65);
    expect(serializeAttachment(big, { filename: "big" }).contentBase64.length).toBe(22_666_668);
  });

  it.each([
    ["time.parse", { time: "morgen" }, "invalid_time"],
    ["time.parse", { time: 5 }, "bad_arguments"],
    ["mail.threadSummary", { messages: [] }, "bad_arguments"],
    ["mail.nothing", {}, "unknown_function"],
  ])("throws the error value of %s as EngineError", (name, args, code) => {
    expect(() => engineCall(name, args)).toThrow(EngineError);
    try {
      engineCall(name, args);
    } catch (error) {
      expect((error as EngineError).code).toBe(code);
    }
  });

  it("names the wrong field", () => {
    expect(() => parseTime("2026-13-01")).toThrow(
      '"2026-13-01" is not an ISO time: month out of range',
    );
    expect(() => engineCall("mail.threadSummary", { messages: [{ id: "m1" }] })).toThrow(
      "messages[0].from is missing: expected an object",
    );
  });
});

describe("settings", () => {
  it("loads stored records of every age as the current record", () => {
    const defaults = settingsDefaults();
    const v4 = loadSettings(
      JSON.stringify({
        version: 4,
        state: { account: { displayName: "Piet", signature: "Groet,\nPiet" }, locale: "en" },
      }),
    );
    expect(v4.rewrite).toBe(true);
    expect(v4.settings.account.signatures).toEqual([
      { id: "sig-default", name: "Standaard", body: "Groet,\nPiet" },
    ]);
    expect(v4.settings.account.email).toBe(defaults.account.email);
    expect(v4.settings.audio).toEqual(defaults.audio);
    expect(v4.settings.locale).toBe("en");

    const partial = loadSettings(
      JSON.stringify({ version: 17, state: { appearance: { theme: "dark" } } }),
    );
    expect(partial).toEqual({
      settings: { ...defaults, appearance: { ...defaults.appearance, theme: "dark" } },
      rewrite: false,
    });
    expect(loadSettings("{broken").settings).toEqual(defaults);
    expect(loadSettings(null)).toEqual({ settings: defaults, rewrite: false });
    const withKey = {
      ...defaults,
      integrations: { ...defaults.integrations, linearApiKey: "lin-1" },
    };
    expect(splitCredentials(withKey)).toEqual({
      settings: defaults,
      credentials: { linearApiKey: "lin-1" },
    });
    expect(migrateSettings({ reminders: {} }, 16)).toEqual({
      reminders: { mailboxScope: "merged" },
    });
  });

  it("keeps the editing rules", () => {
    expect(hourRange({ start: 9, end: 18 }, "start", 18)).toEqual({ start: 18, end: 19 });
    expect(hourRange({ start: 9, end: 18 }, "end", 0)).toEqual({ start: 0, end: 1 });
    expect(hourRange({ start: 12, end: 8 })).toEqual({ start: 12, end: 13 });
    const reminders = settingsDefaults().reminders;
    expect(waitingDays(reminders, "warn", 9)).toMatchObject({
      waitingWarnDays: 9,
      waitingUrgentDays: 9,
    });
    expect(waitingDays({ ...reminders, waitingWarnDays: 5, waitingUrgentDays: 4 })).toMatchObject({
      waitingUrgentDays: 5,
    });
    expect(roundUndoSendMs(4500)).toBe(5000);
    const privacy = settingsDefaults().privacy;
    expect(mergePrivacy(privacy, { cacheSummariesDays: 400 }).cacheSummariesDays).toBe(365);
    expect(mergePrivacy(privacy, { cacheSummariesDays: "veel" }).cacheSummariesDays).toBe(0);
    expect(toggleWorkday([5, 1], 3)).toEqual([1, 3, 5]);
  });

  it("edits categories and resets sections", () => {
    const defaults = settingsDefaults();
    const { categories, category } = addCategory(defaults.categories, "  ", "#123456", 5, "ab12");
    expect(category).toEqual({ id: "cat-5-ab12", name: "Nieuwe categorie", color: "#123456" });
    expect(updateCategory(categories, category.id, { name: "Sport" }).at(-1)?.name).toBe("Sport");
    expect(removeCategory(categories, category.id)).toEqual(defaults.categories);
    expect(reorderCategories(categories, [category.id, "cat-werk"]).map((c) => c.id)).toEqual([
      category.id,
      "cat-werk",
    ]);
    const changed = {
      ...defaults,
      locale: "en" as const,
      privacy: { ...defaults.privacy, pgpEncryption: true },
    };
    expect(resetSettingsSection(changed, "privacy")).toEqual({ ...defaults, locale: "en" });
    expect(resetAllSettings()).toEqual(defaults);
  });

  it("resolves the appearance and its accent tokens", () => {
    expect(
      resolveAppearance({ theme: "system", density: "compact", accentColor: " #14B8A6" }, true),
    ).toEqual({
      theme: "light",
      density: "compact",
      accent: {
        accent: "#14B8A6",
        "accent-hover": "#12a292",
        "accent-deep": "#0d786c",
        "accent-soft": "rgba(20, 184, 166, 0.18)",
        "accent-faint": "rgba(20, 184, 166, 0.06)",
        "accent-glow": "rgba(20, 184, 166, 0.3)",
      },
    });
    expect(resolveAppearance({ theme: "system", accentColor: "teal" }, null)).toEqual({
      theme: "dark",
      density: null,
      accent: null,
    });
    expect(accentSwatches()).toHaveLength(18);
    expect(accentSwatchIndex("#EF4444 ")).toBe(0);
  });
});

describe("translate", () => {
  it.each([
    ["welcome.titleNamed", { name: "Ann" }, "en", "Welcome, Ann!"],
    ["welcome.titleNamed", { name: "{name}" }, "nl", "Welkom, {name}!"],
    ["no.such.key", undefined, "en", "no.such.key"],
  ] as const)("%s with %j in %s", (key, values, language, expected) => {
    expect(translate(key, values, language)).toBe(expected);
  });
});

describe("accounts", () => {
  const placeholder = {
    id: "acc-personal",
    email: "jij@example.com",
    displayName: "Persoonlijk",
    color: "#14b8a6",
  };
  const gmail = {
    id: "c1",
    provider: "gmail" as const,
    email: "anna@gmail.com",
    displayName: "Anna",
    lastSyncedAt: "2026-12-15T09:00:00.000Z",
  };

  it("turns the placeholder into the first mailbox, then disconnects back to it", () => {
    const synced = syncAccounts(
      { accounts: [placeholder], activeAccountId: "acc-personal" },
      [gmail],
      "mock",
      { email: "jij@example.com", displayName: "Jij" },
      1765790000000,
      "k3j9",
    );
    expect(synced).toMatchObject({
      activeAccountId: "acc-personal",
      realProvider: "gmail-pending",
      identity: { email: "anna@gmail.com", displayName: "Anna" },
      changed: true,
    });
    const [account] = synced.accounts;
    expect(account).toEqual({
      ...placeholder,
      email: "anna@gmail.com",
      displayName: "Anna",
      providerConnectionId: "c1",
      providerType: "gmail",
      connectionStatus: "connected",
      externalAccountId: "gmail:anna@gmail.com",
    });
    expect(
      syncAccounts(synced, [gmail], synced.realProvider, synced.identity, 1, "zzzz").changed,
    ).toBe(false);
    expect(mailboxScope(synced.accounts, "merged")).toBe("c1");
    expect(isAccountLinked(account!, [gmail])).toBe(true);
    expect(connectionLabel(gmail)).toBe("Anna (gmail)");

    const after = accountsAfterDisconnect(synced, gmail, [], synced.realProvider);
    expect(after.realProvider).toBe("mock");
    expect(after.accounts).toEqual([
      { ...placeholder, providerType: "mock", connectionStatus: "disconnected" },
    ]);
  });

  it("adds, removes and finds the active account", () => {
    const added = addAccount(
      { accounts: [placeholder], activeAccountId: "acc-personal" },
      { email: "piet@werk.nl" },
      1765790000000,
      "0a9z",
    );
    expect(added.account).toEqual({
      id: "acc-1765790000000-0a9z",
      email: "piet@werk.nl",
      displayName: "piet",
      color: "#22d3ee",
    });
    expect(activeAccount(added)).toEqual(added.account);
    expect(removeAccount(added, added.account.id)).toEqual({
      accounts: [placeholder],
      activeAccountId: "acc-personal",
    });
    expect(activeAccount({ accounts: [], activeAccountId: "x" })).toBeNull();
  });

  it("writes the manual sync texts", () => {
    const nothing = { threadsUpserted: 0, mailsUpserted: 0, connectionErrors: [] };
    expect(syncResultText("outlook", nothing).needsFolderCounts).toBe(true);
    expect(syncResultText("outlook", nothing, { failed: true }).text).toMatch(
      /^Outlook sync: 0 berichten\./,
    );
    expect(
      syncResultText("outlook", nothing, {
        counts: { connections: [], totals: { threadCount: 5, mailCount: 8 } },
      }),
    ).toEqual({
      text: "Outlook debug: totaal 5 threads, 8 mails",
      durationMs: 5200,
      needsFolderCounts: false,
    });
    expect(
      syncResultText("gmail", { threadsUpserted: 3, mailsUpserted: 7, connectionErrors: [] }).text,
    ).toBe("gmail sync klaar: 3 threads, 7 mails");
    expect(syncFailureText("gmail", "signal is aborted without reason")).toMatchObject({
      durationMs: 7000,
    });
    expect(throttleMessage("OUTLOOK_THROTTLED:30:busy")).toBe(
      "Outlook is even druk — probeer het over 30s opnieuw.",
    );
    expect(errorText("  ", "Loskoppelen mislukt")).toBe("Loskoppelen mislukt");
  });
});

describe("query cache", () => {
  it("chooses what goes to disk and what may come back", () => {
    const queries = [
      { key: ["threads", "inbox"], status: "success" as const },
      { key: ["thread", "t1"], status: "error" as const },
      { key: ["calendar"], status: "success" as const },
      { key: ["ai", "t1"], status: "success" as const },
    ];
    expect(selectQueriesForDisk(queries)).toEqual([0, 3]);
    expect(selectQueriesForDisk(queries, ["ai"])).toEqual([0]);
    const { version, maxAgeMs, maxEntries, database, store, key } = queryCacheConstants();
    expect({ version, maxEntries, database, store, key }).toEqual({
      version: 4,
      maxEntries: 500,
      database: "tarvel-cache",
      store: "rq",
      key: "queries",
    });
    expect(persistedQueryKinds()).toContain("thread-mails");
    const now = 1765790000000;
    expect(queryCacheRestorable({ ts: now - maxAgeMs, version: 4, entries: [] }, now)).toBe(true);
    expect(queryCacheRestorable({ ts: now - maxAgeMs - 1, version: 4, entries: [] }, now)).toBe(
      false,
    );
    expect(queryCacheRestorable(undefined, now)).toBe(false);
  });
});

describe("first import", () => {
  const start = Date.UTC(2026, 11, 15, 9, 0, 0);
  const tracker = { startedAt: start, lastDone: 0, lastProgressAt: null };

  it("answers one poll round with the tracker to pass to the next", () => {
    const fetching = importRound(
      tracker,
      { id: "c1", initialSyncMessagesDone: 100, initialSyncMessagesTotal: 400 },
      "gmail",
      start + 3000,
    );
    expect(fetching).toEqual({
      tracker: { startedAt: start, lastDone: 100, lastProgressAt: start + 3000 },
      phase: "Berichten ophalen — 100 van 400 (3s)…",
      progress: 25,
      stats: "100 van 400 berichten",
      finished: false,
    });
    expect(importRound(fetching.tracker, undefined, "outlook", start + 6000)).toMatchObject({
      phase: "Mailbox voorbereiden — Outlook wordt afgetast (6s)…",
      progress: 10,
      finished: false,
    });
    expect(() => importRound(tracker, undefined, "imap" as "gmail", start)).toThrow(
      new EngineError("bad_arguments", 'provider must be "gmail" or "outlook"'),
    );
  });

  it("picks the connection, reads the calendar answer and gives the fixed steps", () => {
    const list = [{ id: "o1", provider: "outlook" }, { id: "g1", provider: "gmail" }, {}];
    expect(importConnectionIndex(list, "gmail", null)).toBe(1);
    expect(importConnectionIndex(list, "gmail", "o1")).toBe(0);
    expect(importConnectionIndex(list, "gmail", "gone")).toBeNull();
    expect(importCalendarDone([{}, {}])).toEqual({
      phase: "Agenda bijgewerkt",
      progress: 84,
      stats: "2 agenda-items",
    });
    expect(importCalendarDone(undefined).stats).toBe("0 agenda-items");
    expect(importConstants()).toMatchObject({
      pollIntervalMs: 3000,
      importLimitMs: 1_800_000,
      steps: { cache: { phase: "Cache verversen…", progress: 90 } },
    });
    expect(importProviderLabel("gmail")).toBe("Gmail");
  });
});
