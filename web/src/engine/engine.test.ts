// Runs the real WebAssembly engine (the CommonJS build) through the typed call.

import { beforeAll, describe, expect, it } from "vitest";

import versionFile from "../../../VERSION?raw";
import {
  accentSwatches,
  call,
  callBytes,
  EngineError,
  engineVersion,
  importRun,
  mailConnection,
  providerLabels,
  queryCache,
  settingsDefaults,
} from "./index";
import { engineCall } from "./module";
import { initEngineForTests } from "./testing";
import type { MessageId, SummaryMessage, ThreadId } from "./types";

beforeAll(initEngineForTests);

const message = (id: string, receivedAt: string, from: string, bodyText = ""): SummaryMessage => ({
  id: id as MessageId,
  accountId: "conn-1",
  threadId: "gmail:conn-1:t1" as ThreadId,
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
    expect(engineVersion).toBe(versionFile.trim());
  });

  it.each([
    ["2026-12-15T10:30:00+01:00", "2026-12-15T09:30:00.000Z"],
    ["2026-12-15t09:30:00.123456z", "2026-12-15T09:30:00.123Z"],
    ["2026-12-15", "2026-12-15T00:00:00.000Z"],
  ])("rewrites %s to the canonical form, as Date does", (time, canonical) => {
    expect(call("time.canonical", { time })).toBe(canonical);
    expect(canonical).toBe(new Date(Date.parse(time)).toISOString());
  });

  it.each([
    ["gmail:conn-1:abc", "conn-1"],
    ["imap:conn-1:abc", null],
    ["udraft-thr-gmail:conn-1:abc", null],
  ])("finds the connection of %s", (id, connection) => {
    expect(call("mail.connectionIds", { ids: [id] })).toEqual([connection]);
  });

  it("builds a thread summary with canonical times and a 200-unit snippet", () => {
    const long = `${"x".repeat(199)}😀 rest`;
    const [summary, other] = call("mail.threadSummaries", {
      threads: [
        {
          messages: [
            message("m2", "2026-12-15T10:30:00+01:00", "ann@example.nl", long),
            message("m1", "2026-12-15T09:00:00Z", "bob@example.nl"),
          ],
        },
        { messages: [message("m3", "2026-12-16T09:00:00Z", "cor@example.nl")] },
      ],
    });
    expect(other?.mailIds).toEqual(["m3"]);
    if (!summary) throw new Error("no summary");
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
    const account = { email: "", displayName: "", color: "#14b8a6" };
    const accounts = [
      { ...account, id: "acc-1", email: "ik@Voorbeeld.NL", providerConnectionId: "conn-1" },
      { ...account, id: "acc-2", email: "ik@werk.nl", providerConnectionId: "conn-2" },
    ];
    const threads = [
      { id: "gmail:conn-2:t" as ThreadId, accountId: "conn-2" },
      { id: "gmail:conn-1:t" as ThreadId, accountId: "conn-1" },
    ];
    expect(
      call("mail.inActiveMailboxScope", { threads, activeAccountId: "acc-1", accounts }),
    ).toEqual([false, true]);
    expect(call("mail.inLinkedMailboxScope", { threads, accounts })).toEqual([true, true]);
    expect(call("mail.linkedMailboxes", { accounts })).toEqual(accounts);
    expect(call("mail.accountShortLabel", { account: accounts[0]! })).toBe("voorbeeld.nl");
    expect(
      call("mail.folderForView", {
        view: "outlook-inbox-subfolders",
        browseFolder: "outlook_mailbox_nested",
      }),
    ).toBe("outlook_mailbox_nested");
    expect(call("mail.labelMarkers", { labelSets: [["vip/board", "SENT"], []] })).toMatchObject([
      { vip: true, sent: true, bulk: false },
      { vip: false },
    ]);
  });

  it("makes client ids and serialises attachment bytes", () => {
    expect(call("ids.make", { prefix: "acc", ms: 1797327000000, random: "k3x9" })).toBe(
      "acc-1797327000000-k3x9",
    );
    const bytes = new TextEncoder().encode("foobar");
    expect(
      callBytes("mail.serializeAttachment", bytes, { filename: "a.txt", mimeType: "text/plain" }),
    ).toEqual({
      filename: "a.txt",
      mimeType: "text/plain",
      contentBase64: btoa("foobar"),
    });
    // Larger than the initial memory: the bytes must survive the memory growing.
    const big = new Uint8Array(17_000_000).fill(65);
    expect(
      callBytes("mail.serializeAttachment", big, { filename: "big" }).contentBase64.length,
    ).toBe(22_666_668);
  });

  it.each([
    ["time.parse", { time: "morgen" }, "invalid_time"],
    ["time.parse", { time: 5 }, "bad_arguments"],
    ["mail.threadSummaries", { threads: [{ messages: [] }] }, "bad_arguments"],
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
    expect(() => call("time.parse", { time: "2026-13-01" })).toThrow(
      '"2026-13-01" is not an ISO time: month out of range',
    );
    expect(() =>
      engineCall("mail.threadSummaries", { threads: [{ messages: [{ id: "m1" }] }] }),
    ).toThrow("threads[0].messages[0].from is missing: expected an object");
  });

  it("answers a result that has an error field instead of throwing it", () => {
    const credentials = call("mail.credentials", {
      accounts: [],
      activeAccountId: "acc-default",
      connections: [],
    });
    expect(credentials.error).toEqual({
      code: "AUTH_ERROR",
      message: "Stel Gmail of Outlook in onder Integraties.",
    });
  });
});

describe("settings", () => {
  const load = (text: string | null) => call("settings.load", text === null ? {} : { text });

  it("loads stored records of every age as the current record", () => {
    const defaults = settingsDefaults;
    const v4 = load(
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

    const partial = load(JSON.stringify({ version: 17, state: { appearance: { theme: "dark" } } }));
    expect(partial).toEqual({
      settings: { ...defaults, appearance: { ...defaults.appearance, theme: "dark" } },
      rewrite: false,
    });
    expect(load("{broken").settings).toEqual(defaults);
    expect(load(null)).toEqual({ settings: defaults, rewrite: false });
    const withKey = {
      ...defaults,
      integrations: { ...defaults.integrations, linearApiKey: "lin-1" },
    };
    expect(call("settings.splitCredentials", { settings: withKey })).toEqual({
      settings: defaults,
      credentials: { linearApiKey: "lin-1" },
    });
    expect(call("settings.migrate", { state: { reminders: {} }, version: 16 })).toEqual({
      reminders: { mailboxScope: "merged" },
    });
  });

  it("keeps the editing rules", () => {
    const ranges = [
      [
        { start: 9, end: 18, set: "start", value: 18 },
        { start: 18, end: 19 },
      ],
      [
        { start: 9, end: 18, set: "end", value: 0 },
        { start: 0, end: 1 },
      ],
      [
        { start: 12, end: 8 },
        { start: 12, end: 13 },
      ],
    ] as const;
    for (const [args, range] of ranges) expect(call("settings.hourRange", args)).toEqual(range);
    const reminders = settingsDefaults.reminders;
    expect(call("settings.waitingDays", { reminders, set: "warn", value: 9 })).toMatchObject({
      waitingWarnDays: 9,
      waitingUrgentDays: 9,
    });
    expect(
      call("settings.waitingDays", {
        reminders: { ...reminders, waitingWarnDays: 5, waitingUrgentDays: 4 },
      }),
    ).toMatchObject({ waitingUrgentDays: 5 });
    expect(call("settings.undoSendMs", { ms: 4500 })).toBe(5000);
    const privacy = settingsDefaults.privacy;
    const merge = (patch: object) => call("settings.setPrivacy", { privacy, patch });
    expect(merge({ cacheSummariesDays: 400 }).cacheSummariesDays).toBe(365);
    expect(merge({ cacheSummariesDays: "veel" }).cacheSummariesDays).toBe(0);
    expect(call("settings.toggleWorkday", { workdays: [5, 1], day: 3 })).toEqual([1, 3, 5]);
  });

  it("edits categories and resets sections", () => {
    const defaults = settingsDefaults;
    const { categories, category } = call("settings.addCategory", {
      categories: defaults.categories,
      name: "  ",
      color: "#123456",
      now: 5,
      random: "ab12",
    });
    expect(category).toEqual({ id: "cat-5-ab12", name: "Nieuwe categorie", color: "#123456" });
    const { id } = category;
    const patch = { name: "Sport" };
    expect(call("settings.updateCategory", { categories, id, patch }).at(-1)?.name).toBe("Sport");
    expect(call("settings.removeCategory", { categories, id })).toEqual(defaults.categories);
    const ids = [id, "cat-werk"];
    expect(call("settings.reorderCategories", { categories, ids }).map((c) => c.id)).toEqual(ids);
    const changed = {
      ...defaults,
      locale: "en" as const,
      privacy: { ...defaults.privacy, pgpEncryption: true },
    };
    expect(call("settings.resetSection", { settings: changed, section: "privacy" })).toEqual({
      ...defaults,
      locale: "en",
    });
  });

  it("resolves the appearance and its accent tokens", () => {
    expect(
      call("settings.appearance", {
        appearance: { theme: "system", density: "compact", accentColor: " #14B8A6" },
        systemPrefersLight: true,
      }),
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
    const teal = { theme: "system", accentColor: "teal" };
    expect(call("settings.appearance", { appearance: teal })).toEqual({
      theme: "dark",
      density: null,
      accent: null,
    });
    expect(accentSwatches).toHaveLength(18);
  });
});

describe("translate", () => {
  it.each([
    ["welcome.titleNamed", { name: "Ann" }, "en", "Welcome, Ann!"],
    ["welcome.titleNamed", { name: "{name}" }, "nl", "Welkom, {name}!"],
    ["no.such.key", undefined, "en", "no.such.key"],
  ] as const)("%s with %j in %s", (key, values, language, expected) => {
    expect(call("i18n.translate", values ? { key, values, language } : { key, language })).toBe(
      expected,
    );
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
    const synced = call("accounts.sync", {
      accounts: [placeholder],
      activeAccountId: "acc-personal",
      connections: [mailConnection(gmail)],
      realProvider: "mock",
      identity: { email: "jij@example.com", displayName: "Jij" },
      now: 1765790000000,
      random: "k3j9",
    });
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
    const connections = [mailConnection(gmail)];
    expect(call("accounts.sync", { ...synced, connections, now: 1, random: "zzzz" }).changed).toBe(
      false,
    );
    expect(call("accounts.scope", { accounts: synced.accounts, stored: "merged" })).toBe("c1");
    expect(call("accounts.isLinked", { account: account!, connections })).toBe(true);
    expect(call("accounts.connectionLabel", { connection: connections[0]! })).toBe("Anna (gmail)");

    const after = call("accounts.afterDisconnect", {
      ...synced,
      connectionId: "c1",
      connection: { provider: "gmail", email: gmail.email },
      remaining: [],
    });
    expect(after.realProvider).toBe("mock");
    expect(after.accounts).toEqual([
      { ...placeholder, providerType: "mock", connectionStatus: "disconnected" },
    ]);
  });

  it("adds, removes and finds the active account", () => {
    const added = call("accounts.add", {
      accounts: [placeholder],
      activeAccountId: "acc-personal",
      email: "piet@werk.nl",
      now: 1765790000000,
      random: "0a9z",
    });
    expect(added.account).toEqual({
      id: "acc-1765790000000-0a9z",
      email: "piet@werk.nl",
      displayName: "piet",
      color: "#22d3ee",
    });
    expect(call("accounts.active", added)).toEqual(added.account);
    expect(call("accounts.remove", { ...added, id: added.account.id })).toEqual({
      accounts: [placeholder],
      activeAccountId: "acc-personal",
    });
    expect(call("accounts.active", { accounts: [], activeAccountId: "x" })).toBeNull();
  });

  it("writes the manual sync texts", () => {
    const nothing = { threadsUpserted: 0, mailsUpserted: 0, connectionErrors: [] };
    const outlook = { provider: "outlook", response: nothing } as const;
    expect(call("accounts.syncResult", outlook).needsFolderCounts).toBe(true);
    expect(call("accounts.syncResult", { ...outlook, folderCountsFailed: true }).text).toMatch(
      /^Outlook sync: 0 berichten\./,
    );
    expect(
      call("accounts.syncResult", {
        ...outlook,
        folderCounts: { connections: [], totals: { threadCount: 5, mailCount: 8 } },
      }),
    ).toEqual({
      text: "Outlook debug: totaal 5 threads, 8 mails",
      durationMs: 5200,
      needsFolderCounts: false,
    });
    const counted = { threadsUpserted: 3, mailsUpserted: 7, connectionErrors: [] };
    expect(call("accounts.syncResult", { provider: "gmail", response: counted }).text).toBe(
      "gmail sync klaar: 3 threads, 7 mails",
    );
    expect(
      call("accounts.syncFailure", {
        provider: "gmail",
        message: "signal is aborted without reason",
      }),
    ).toMatchObject({ durationMs: 7000 });
    expect(call("mail.throttleMessage", { text: "OUTLOOK_THROTTLED:30:busy" })).toBe(
      "Outlook is even druk — probeer het over 30s opnieuw.",
    );
    expect(call("mail.errorText", { message: "  ", fallback: "Loskoppelen mislukt" })).toBe(
      "Loskoppelen mislukt",
    );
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
    expect(call("queryCache.select", { queries }).indexes).toEqual([0, 3]);
    expect(call("queryCache.select", { queries, excludeKinds: ["ai"] }).indexes).toEqual([0]);
    const { version, maxAgeMs, maxEntries, database, store, key } = queryCache;
    expect({ version, maxEntries, database, store, key }).toEqual({
      version: 4,
      maxEntries: 500,
      database: "tarvel-cache",
      store: "rq",
      key: "queries",
    });
    expect(queryCache.persistedKinds).toContain("thread-mails");
    const now = 1765790000000;
    const restorable = (record: unknown) => call("queryCache.restorable", { record, now });
    expect(restorable({ ts: now - maxAgeMs, version: 4, entries: [] })).toBe(true);
    expect(restorable({ ts: now - maxAgeMs - 1, version: 4, entries: [] })).toBe(false);
    expect(restorable(null)).toBe(false);
  });
});

describe("first import", () => {
  const start = Date.UTC(2026, 11, 15, 9, 0, 0);
  const tracker = { startedAt: start, lastDone: 0, lastProgressAt: null };

  it("answers one poll round with the tracker to pass to the next", () => {
    const fetching = call("import.round", {
      tracker,
      connection: { id: "c1", initialSyncMessagesDone: 100, initialSyncMessagesTotal: 400 },
      provider: "gmail",
      now: start + 3000,
    });
    expect(fetching).toEqual({
      tracker: { startedAt: start, lastDone: 100, lastProgressAt: start + 3000 },
      phase: "Berichten ophalen — 100 van 400 (3s)…",
      progress: 25,
      stats: "100 van 400 berichten",
      finished: false,
    });
    const next = { tracker: fetching.tracker, provider: "outlook", now: start + 6000 } as const;
    expect(call("import.round", next)).toMatchObject({
      phase: "Mailbox voorbereiden — Outlook wordt afgetast (6s)…",
      progress: 10,
      finished: false,
    });
    const imap = { tracker, provider: "imap" as "gmail", now: start };
    expect(() => call("import.round", imap)).toThrow(
      new EngineError("bad_arguments", 'provider must be "gmail" or "outlook"'),
    );
  });

  it("picks the connection, reads the calendar answer and gives the fixed steps", () => {
    const list = [{ id: "o1", provider: "outlook" }, { id: "g1", provider: "gmail" }, {}];
    const pick = (connectionId?: string) =>
      call("import.pickConnection", {
        connections: list,
        provider: "gmail",
        ...(connectionId === undefined ? {} : { connectionId }),
      });
    expect(pick()).toBe(1);
    expect(pick("o1")).toBe(0);
    expect(pick("gone")).toBeNull();
    expect(call("import.calendarDone", { body: [{}, {}] })).toEqual({
      phase: "Agenda bijgewerkt",
      progress: 84,
      stats: "2 agenda-items",
    });
    expect(call("import.calendarDone", { body: null }).stats).toBe("0 agenda-items");
    expect(importRun).toMatchObject({
      pollIntervalMs: 3000,
      importLimitMs: 1_800_000,
      steps: { cache: { phase: "Cache verversen…", progress: 90 } },
    });
    expect(providerLabels.gmail).toBe("Gmail");
  });
});
