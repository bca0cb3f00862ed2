import { beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../engine/testing";
import type { Connection } from "../service/records";
import { readOauthReturn, resumableConnection, withoutOauthReturn } from "./oauth";

beforeAll(initEngineForTests);

const NOW = Date.parse("2026-12-15T12:00:00.000Z");
const hoursAgo = (h: number) => new Date(NOW - h * 3_600_000).toISOString();
const gmail = (fields: Partial<Connection>): Connection => ({
  id: "c1",
  provider: "gmail",
  email: "a@example.nl",
  ...fields,
});

describe("OAuth return address", () => {
  it.each([
    ["?mail_connected=1&provider=gmail&connectionId=c1", { provider: "gmail", connectionId: "c1" }],
    ["?mail_connected=1&provider=outlook", { provider: "outlook", connectionId: null }],
    ["?mail_connected=1", { provider: null, connectionId: null }],
    ["?mail_connected=1&provider=yahoo&connectionId=x", { provider: null, connectionId: "x" }],
    ["?mail_connected=0&provider=gmail", null],
    ["?view=sent", null],
  ])("%j reads as %j", (search, expected) => {
    expect(readOauthReturn(search)).toEqual(expected);
  });

  it("removes only the return parameters and keeps the fragment", () => {
    expect(
      withoutOauthReturn(
        "http://localhost:8787/?view=sent&mail_connected=1&provider=gmail&connectionId=c1#x",
      ),
    ).toBe("/?view=sent#x");
    expect(withoutOauthReturn("http://localhost:8787/?mail_connected=1")).toBe("/");
  });
});

describe("resume rule", () => {
  it.each<[string, Connection[], string | null]>([
    ["an unfinished import synced an hour ago", [gmail({ lastSyncedAt: hoursAgo(1) })], "c1"],
    ["one that never synced", [gmail({})], "c1"],
    ["one synced three hours ago", [gmail({ lastSyncedAt: hoursAgo(3) })], null],
    ["a completed import", [gmail({ initialSyncCompletedAt: hoursAgo(1) })], null],
    [
      "one that fetched everything",
      [gmail({ initialSyncMessagesDone: 800, initialSyncMessagesTotal: 800 })],
      null,
    ],
    [
      "one still counting",
      [gmail({ initialSyncMessagesDone: 0, initialSyncMessagesTotal: null })],
      "c1",
    ],
    ["a first match without an id", [gmail({ id: undefined }), gmail({ id: "c2" })], null],
    [
      "the first unfinished one after a finished one",
      [gmail({ initialSyncCompletedAt: hoursAgo(5) }), gmail({ id: "c2", provider: "outlook" })],
      "c2",
    ],
  ])("%s → %j", (_name, connections, id) => {
    expect(resumableConnection(connections, NOW)?.id ?? null).toBe(id);
  });
});
