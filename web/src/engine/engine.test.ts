// Runs the real WebAssembly engine (the CommonJS build) through the typed wrappers.

import { beforeAll, describe, expect, it } from "vitest";

import {
  accountShortLabel,
  canonicalTime,
  connectionIdOf,
  engineCall,
  EngineError,
  engineVersion,
  folderForView,
  inActiveMailboxScope,
  inLinkedMailboxScope,
  labelMarkers,
  linkedMailboxes,
  makeId,
  parseTime,
  serializeAttachment,
  threadSummary,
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
  it("reports its version", () => {
    expect(engineVersion()).toBe("0.4.5");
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
