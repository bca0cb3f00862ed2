// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from "vitest";

import type { Draft } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import { accountsStore } from "../../settings";
import { draftRepo } from "../stores/drafts";
import { loadThreadPage } from "./threadPages";

function draft(id: string, accountId: string, lastSavedAt: string): Draft {
  return {
    id,
    accountId,
    inReplyToMailId: null,
    to: [{ email: "klant@example.nl" }],
    cc: [],
    bcc: [],
    subject: "Concept",
    bodyHtml: "",
    bodyText: "Nog afmaken",
    attachments: [],
    source: "user",
    aiMetadata: null,
    scheduledAt: null,
    lastSavedAt,
    status: "editing",
  };
}

beforeAll(initEngineForTests);

describe("a drafts page", () => {
  it("holds the active account's local drafts on the first page only, newest first", async () => {
    const active = accountsStore().getState().activeAccountId;
    draftRepo.upsert(draft("mine", active, "2099-01-01T00:00:00.000Z"));
    draftRepo.upsert(draft("other", "acc-elders", "2099-01-02T00:00:00.000Z"));
    const request = { folder: "drafts", allLinked: false, subfolder: null };

    const first = await loadThreadPage({ ...request, before: null });
    expect(first.threads.map((t) => t.id)).toContain("udraft-thr-mine");
    expect(first.threads.map((t) => t.id)).not.toContain("udraft-thr-other");
    expect(first.threads[0]?.id).toBe("udraft-thr-mine");

    const later = await loadThreadPage({ ...request, before: "2098-01-01T00:00:00.000Z" });
    expect(later.threads.map((t) => t.id)).not.toContain("udraft-thr-mine");
  });
});
