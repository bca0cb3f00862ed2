// @vitest-environment jsdom
import type { QueryClient } from "@tanstack/react-query";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { closeCacheDatabaseForTest, readRecord, writeRecord } from "./database";
import { forgetPersistedQueries, persistQueryCache, restoreQueryCache } from "./persist";
import { createQueryClient } from "./queryClient";

const DAY = 24 * 3600 * 1000;
const SAVE_DELAY_MS = 1000;
const NOW = Date.UTC(2026, 11, 15, 9, 0);

interface Stored {
  ts: number;
  version: number;
  entries: [unknown[], unknown][];
}
const stored = () => readRecord("queries") as Promise<Stored | undefined>;

beforeAll(initEngineForTests);

let client: QueryClient;
let stop: () => void = () => {};

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: NOW });
  localStorage.clear();
  client = createQueryClient();
});

afterEach(() => {
  stop();
  client.clear();
  closeCacheDatabaseForTest();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function watch(keepSummaries: () => boolean = () => true): void {
  stop = persistQueryCache(client, { keepSummaries });
}

/** Lets the scheduled save run and its write finish. */
async function afterSave(wait = SAVE_DELAY_MS): Promise<Stored | undefined> {
  await vi.advanceTimersByTimeAsync(wait);
  return vi.waitFor(async () => {
    const record = await stored();
    if (!record) throw new Error("nothing written yet");
    return record;
  });
}

async function failedQuery(key: unknown[]): Promise<void> {
  await client
    .fetchQuery({ queryKey: key, queryFn: () => Promise.reject(new Error("down")), retry: false })
    .catch(() => undefined);
}

describe("persistQueryCache", () => {
  it("writes once, 1 s after the first change, with every change made meanwhile", async () => {
    watch();
    client.setQueryData(["threads", "inbox"], { threads: ["t1"] });
    await vi.advanceTimersByTimeAsync(600);
    client.setQueryData(["thread", "t1"], { id: "t1" });
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 600 - 1);
    expect(await stored()).toBeUndefined();

    const record = await afterSave(1);
    expect(record).toEqual({
      ts: NOW + SAVE_DELAY_MS,
      version: 4,
      entries: [
        [["threads", "inbox"], { threads: ["t1"] }],
        [["thread", "t1"], { id: "t1" }],
      ],
    });
  });

  it("keeps the first 500 successful queries of persisted kinds, in cache order", async () => {
    watch();
    await failedQuery(["thread", "broken"]);
    client.setQueryData(["calendar", "week"], { events: [] });
    for (let i = 0; i < 700; i++) client.setQueryData(["threads", i], { page: i });

    const { entries } = (await afterSave())!;
    expect(entries).toHaveLength(500);
    expect(entries[0]).toEqual([["threads", 0], { page: 0 }]);
    expect(entries[499]).toEqual([["threads", 499], { page: 499 }]);
  });

  it.each([
    { policy: "keep", keep: () => true, kinds: ["thread", "ai"] },
    { policy: "do not keep", keep: () => false, kinds: ["thread"] },
    {
      policy: "cannot be read",
      keep: () => {
        throw new Error("no settings");
      },
      kinds: ["thread"],
    },
  ])("when summaries $policy, writes $kinds", async ({ keep, kinds }) => {
    watch(keep);
    client.setQueryData(["thread", "t1"], { id: "t1" });
    client.setQueryData(["ai", "summary", "t1"], { text: "Kort verslag" });

    const { entries } = (await afterSave())!;
    expect(entries.map(([key]) => key[0])).toEqual(kinds);
  });
});

describe("restoreQueryCache", () => {
  const record = (overrides: Partial<Stored>) => ({
    ts: NOW,
    version: 4,
    entries: [[["threads", "inbox"], { threads: ["t1"] }]],
    ...overrides,
  });

  it.each([
    {
      case: "of this version, 14 days old",
      record: record({ ts: NOW - 14 * DAY }),
      restored: true,
    },
    { case: "of version 3", record: record({ version: 3 }), restored: false },
    { case: "15 days old", record: record({ ts: NOW - 15 * DAY }), restored: false },
    { case: "without entries", record: { ts: NOW, version: 4 }, restored: false },
  ])("a record $case is restored: $restored", async ({ record: value, restored }) => {
    await writeRecord("queries", value);
    await restoreQueryCache(client);
    expect(client.getQueryData(["threads", "inbox"])).toEqual(
      restored ? { threads: ["t1"] } : undefined,
    );
  });

  it("restores as if just fetched and leaves data fetched since the start alone", async () => {
    await writeRecord(
      "queries",
      record({
        entries: [
          [["threads", "inbox"], { threads: ["old"] }],
          [["thread", "t1"], { id: "t1" }],
          ["not a key", { id: "x" }] as never,
        ],
      }),
    );
    client.setQueryData(["threads", "inbox"], { threads: ["new"] });
    await restoreQueryCache(client);

    expect(client.getQueryData(["threads", "inbox"])).toEqual({ threads: ["new"] });
    const state = client.getQueryState(["thread", "t1"]);
    expect(state).toMatchObject({ status: "success", data: { id: "t1" }, dataUpdatedAt: NOW });
    expect(client.getQueryCache().getAll()).toHaveLength(2);
  });

  it("drops what it read when the record is forgotten meanwhile", async () => {
    await writeRecord("queries", record({}));
    const restoring = restoreQueryCache(client);
    await forgetPersistedQueries();
    await restoring;
    expect(client.getQueryData(["threads", "inbox"])).toBeUndefined();
    expect(await stored()).toBeUndefined();
  });
});

describe("without a local object database", () => {
  it.each([
    { case: "none at all", factory: undefined },
    {
      case: "one that refuses to open",
      factory: {
        open: () => {
          throw new DOMException("denied", "SecurityError");
        },
      },
    },
  ])("with $case nothing is thrown and nothing is kept", async ({ factory }) => {
    vi.stubGlobal("indexedDB", factory);
    watch();
    client.setQueryData(["threads", "inbox"], { threads: [] });
    await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
    await expect(restoreQueryCache(createQueryClient())).resolves.toBeUndefined();
    await expect(forgetPersistedQueries()).resolves.toBe(false);
  });
});
