// The import run over scripted service answers, with a clock that only moves when the run waits;
// the rules of each round come from the real engine.

import { beforeAll, beforeEach, describe, expect, it } from "vitest";

import { call } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import type { Connection } from "../../service/records";
import { type MailboxImport, useConnectStore } from "../connectStore";
import { type ImportDeps, importMailbox } from "./importMailbox";
import { PHASE } from "./importProgress";

const MINUTE = 60_000;
type Answer = Connection[] | Error;

interface Run {
  shown: MailboxImport[];
  polls: number;
  elapsedMs: number;
  calendarRanges: { start: string; end: string }[];
  cacheRefreshes: number;
}

/** `answerAt(ms since start)` scripts the connection list the service gives at that moment. */
async function runImport(
  provider: "gmail" | "outlook",
  connectionId: string | null,
  answerAt: (elapsedMs: number) => Answer,
  calendar: () => unknown = () => [],
): Promise<Run> {
  const start = Date.UTC(2026, 11, 15, 9, 0, 0);
  let now = start;
  const result: Run = { shown: [], polls: 0, elapsedMs: 0, calendarRanges: [], cacheRefreshes: 0 };
  const deps: ImportDeps = {
    now: () => now,
    sleep: (ms) => {
      now += ms;
      return Promise.resolve();
    },
    listConnections: () => {
      result.polls += 1;
      const answer = answerAt(now - start);
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
    fetchOutlookCalendar: (range) => {
      result.calendarRanges.push(range);
      return Promise.resolve().then(calendar);
    },
    refreshCaches: () => {
      result.cacheRefreshes += 1;
      return Promise.resolve();
    },
  };
  const unsubscribe = useConnectStore.subscribe((state) => {
    if (state.mailboxImport) result.shown.push(state.mailboxImport);
  });
  await importMailbox(provider, connectionId, deps);
  unsubscribe();
  result.elapsedMs = now - start;
  return result;
}

const conn = (fields: Partial<Connection>): Connection[] => [
  { id: "c1", provider: "gmail", email: "anne@gmail.com", ...fields },
];
const phases = (run: Run) => run.shown.map((s) => s.phase);
const last = (run: Run) => run.shown.at(-1);

beforeAll(initEngineForTests);

beforeEach(() => {
  useConnectStore.setState({ mailboxImport: null, oauthHandoff: { provider: "gmail" } });
});

describe("importMailbox", () => {
  it("goes straight to the update when the service reports a total of 0 on the first poll", async () => {
    const run = await runImport("gmail", "c1", () => conn({ initialSyncMessagesTotal: 0 }));
    expect(run.polls).toBe(1);
    expect(phases(run)).toEqual([
      "Verbinding voorbereiden…",
      PHASE.sync,
      PHASE.updated,
      PHASE.cache,
      PHASE.done,
    ]);
    expect(run.cacheRefreshes).toBe(1);
    expect(run.calendarRanges).toEqual([]);
    expect(useConnectStore.getState()).toMatchObject({ mailboxImport: null, oauthHandoff: null });
  });

  it("follows the count and finishes when the service marks the import complete", async () => {
    const run = await runImport("gmail", "c1", (ms) =>
      ms < 6000
        ? conn({ initialSyncMessagesDone: ms / 30, initialSyncMessagesTotal: 400 })
        : conn({ initialSyncCompletedAt: "2026-12-15T09:00:06.000Z" }),
    );
    expect(run.shown.slice(2, 5).map((s) => [s.phase, s.progress, s.stats])).toEqual([
      ["Berichten ophalen — 0 van 400 (0s)…", 10, "0 van 400 berichten"],
      ["Berichten ophalen — 100 van 400 (3s)…", 25, "100 van 400 berichten"],
      [PHASE.updated, 70, "100 van 400 berichten"],
    ]);
  });

  it("ends paused when 300 of 800 stay put for more than four minutes", async () => {
    const run = await runImport("gmail", "c1", () =>
      conn({ initialSyncMessagesDone: 300, initialSyncMessagesTotal: 800 }),
    );
    const paused = run.shown.find((s) => s.phase.startsWith("Synchronisatie gepauzeerd"));
    expect(paused).toEqual({
      provider: "gmail",
      phase: "Synchronisatie gepauzeerd — 300 van 800 geladen. Rest komt later binnen.",
      progress: 70,
      stats: "300 van 800 berichten",
    });
    expect(run.elapsedMs).toBeGreaterThan(4 * MINUTE);
    expect(run.elapsedMs).toBeLessThan(4 * MINUTE + 10_000);
    expect(last(run)?.phase).toBe(PHASE.done);
  });

  it("keeps scanning while the total is unknown and fails after 30 minutes", async () => {
    const run = await runImport("outlook", null, () => [
      {
        id: "c9",
        provider: "outlook",
        email: "anne@outlook.com",
        initialSyncMessagesDone: 0,
        initialSyncMessagesTotal: null,
      },
    ]);
    expect(run.shown[2]?.phase).toBe("Mailbox voorbereiden — Outlook wordt afgetast (0s)…");
    expect(run.shown.at(-2)?.phase).toMatch(
      /^Mailbox voorbereiden — Outlook wordt afgetast \(1797s\)…$/,
    );
    expect(last(run)).toEqual({
      provider: "outlook",
      phase: PHASE.failed,
      progress: 100,
      stats: undefined,
    });
    expect(run.elapsedMs).toBe(30 * MINUTE + 2800);
    expect(run.calendarRanges).toEqual([]);
  });

  it("retries failed rounds silently", async () => {
    const run = await runImport("gmail", "c1", (ms) =>
      ms < 9000 ? new Error("offline") : conn({ initialSyncCompletedAt: "x" }),
    );
    expect(run.polls).toBe(4);
    expect(phases(run)).toEqual([
      "Verbinding voorbereiden…",
      PHASE.sync,
      PHASE.updated,
      PHASE.cache,
      PHASE.done,
    ]);
  });

  it.each([
    ["a list", () => [{}, {}, {}], ["Agenda bijgewerkt", 84, "3 agenda-items"]],
    ["no list", () => ({ ok: true }), ["Agenda bijgewerkt", 84, "0 agenda-items"]],
    [
      "a failure",
      () => {
        throw new Error("HTTP 502");
      },
      ["Agenda tijdelijk niet geladen", 80, undefined],
    ],
  ])("reads the Outlook calendar after the import; answer %s", async (_name, calendar, shown) => {
    const run = await runImport(
      "outlook",
      "o1",
      () => [
        { id: "o1", provider: "outlook", email: "anne@outlook.com", initialSyncCompletedAt: "x" },
      ],
      calendar,
    );
    expect(run.calendarRanges).toEqual([
      call("import.calendarWindow", { now: Date.UTC(2026, 11, 15, 9, 0, 0) }),
    ]);
    const step = run.shown.find((s) => s.phase.startsWith("Agenda") && s.phase !== PHASE.calendar);
    expect([step?.phase, step?.progress, step?.stats]).toEqual(shown);
    expect(phases(run).slice(-4)).toEqual([PHASE.calendar, shown[0], PHASE.cache, PHASE.done]);
  });

  it("never shows more than 70 before the calendar and cache phases", async () => {
    const run = await runImport("gmail", "c1", (ms) =>
      conn({ initialSyncMessagesDone: Math.min(900, ms / 10), initialSyncMessagesTotal: 800 }),
    );
    const beforeCache = run.shown.slice(0, phases(run).indexOf(PHASE.cache));
    expect(Math.max(...beforeCache.map((s) => s.progress))).toBe(70);
  });
});

describe("calendarWindow", () => {
  // The engine's local days against the browser's Date, in the time zone the tests run in.
  it("spans local midnight 14 days back to the last millisecond 120 days ahead", () => {
    const now = new Date(2026, 11, 15, 13, 45).getTime();
    const { start, end } = call("import.calendarWindow", { now });
    expect(new Date(start).getTime()).toBe(new Date(2026, 11, 1, 0, 0, 0, 0).getTime());
    expect(new Date(end).getTime()).toBe(new Date(2027, 3, 14, 23, 59, 59, 999).getTime());
    expect(start).toMatch(/Z$/);
  });
});
