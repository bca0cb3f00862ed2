// @vitest-environment jsdom
import "fake-indexeddb/auto";

import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import {
  call,
  type Draft,
  draftsStore,
  labelsStore as labelsRecord,
  type Reminder,
} from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import { stubService } from "../../service/testing";
import { useSessionStore } from "../../session";
import { STORED_STATE } from "../../storage/storedState";
import { loadDraftAttachments, saveDraftAttachments } from "./draftAttachments";
import { draftRepo, resetDraftsStoreForTest } from "./drafts";
import { labelsStore, resetLabelsStoreForTest } from "./labels";
import { syncLabels } from "./labelSync";
import {
  cancelAutoRemindersForMove,
  hydrateRemindersFromServer,
  reminderRepo,
  resetRemindersStoreForTest,
} from "./reminders";

const stored = (key: string): unknown => JSON.parse(localStorage.getItem(key) ?? "null");

function reminder(id: string, state: Reminder["state"], extra: Partial<Reminder> = {}): Reminder {
  return {
    id,
    targetType: "thread",
    targetId: "thr-1",
    returnAt: "2026-12-20T09:00:00.000Z",
    condition: "ifNoReply",
    source: "auto",
    createdAt: "2026-12-10T09:00:00.000Z",
    cancelledAt: null,
    cancelReason: null,
    autoDraftId: null,
    reminderText: null,
    state,
    ...extra,
  };
}

function draft(id: string, extra: Partial<Draft> = {}): Draft {
  return {
    id,
    accountId: "acc-1",
    inReplyToMailId: null,
    to: [],
    cc: [],
    bcc: [],
    subject: "Offerte",
    bodyHtml: "",
    bodyText: "Hallo",
    attachments: [],
    source: "user",
    aiMetadata: null,
    scheduledAt: null,
    lastSavedAt: "2026-12-14T10:00:00.000Z",
    status: "editing",
    ...extra,
  };
}

beforeAll(initEngineForTests);

beforeEach(() => {
  localStorage.clear();
  resetRemindersStoreForTest();
  resetDraftsStoreForTest();
  resetLabelsStoreForTest();
  useSessionStore.setState({ status: "guest", user: null });
});

afterEach(() => {
  vi.unstubAllGlobals();
});

it("keeps them where the engine's rules expect them", () => {
  expect([STORED_STATE.labels.key, STORED_STATE.labels.version]).toEqual([
    labelsRecord.key,
    labelsRecord.version,
  ]);
  expect([
    STORED_STATE.drafts.key,
    STORED_STATE.reminders.key,
    STORED_STATE.composeAttachments.key,
    STORED_STATE.composeAttachments.version,
  ]).toEqual([
    draftsStore.draftsKey,
    draftsStore.remindersKey,
    draftsStore.attachmentsDatabase,
    draftsStore.attachmentsVersion,
  ]);
});

describe("reminders", () => {
  it("start with the demo seeds for a guest and never store them", () => {
    expect(reminderRepo.list().map((r) => r.id)).toEqual(["rem-seed-001", "rem-seed-002"]);
    reminderRepo.upsert(reminder("rem-1", "pending", { source: "manual" }));
    expect(reminderRepo.removeMany(["rem-seed-001", "rem-1"])).toBe(1);
    expect(stored(STORED_STATE.reminders.key)).toEqual([expect.objectContaining({ id: "rem-1" })]);
  });

  it("merge with the service after sign-in and send back the local copies that won", async () => {
    const service = stubService();
    localStorage.setItem(
      STORED_STATE.reminders.key,
      JSON.stringify([reminder("auto-1", "pending", { updatedAt: "2026-12-14T10:00:00.000Z" })]),
    );
    useSessionStore.setState({ status: "authenticated", user: { email: "ria@example.nl" } });
    service.on("GET /reminders", {
      body: {
        reminders: [
          reminder("auto-1", "cancelled-user", { updatedAt: "2026-12-13T10:00:00.000Z" }),
          reminder("auto-2", "returned"),
        ],
      },
    });
    service.on("PUT /reminders/auto-1", { body: {} });

    await hydrateRemindersFromServer();
    expect(reminderRepo.list().map((r) => [r.id, r.state])).toEqual([
      ["auto-1", "pending"],
      ["auto-2", "returned"],
    ]);
    expect(reminderRepo.hydrated()).toBe(true);
    await vi.waitFor(() => {
      expect(service.calls.map((c) => c.route)).toContain("PUT /reminders/auto-1");
    });
  });

  it.each([
    ["archive", "cancelled-user", "userRemoved"],
    ["spam", "cancelled-user", "userRemoved"],
    ["trash", "cancelled-deleted", "mailDeleted"],
  ] as const)("of a thread moved to %s are cancelled when automatic", (move, state, reason) => {
    reminderRepo.upsert(reminder("auto-1", "returned"));
    reminderRepo.upsert(reminder("rem-1", "pending", { source: "manual" }));
    cancelAutoRemindersForMove("thr-1", move);
    expect(reminderRepo.get("auto-1")).toMatchObject({ state, cancelReason: reason });
    expect(reminderRepo.get("rem-1")?.state).toBe("pending");
  });
});

describe("drafts", () => {
  it("keep only the user's drafts on disk, newest first", () => {
    draftRepo.upsert(draft("a", { lastSavedAt: "2026-12-14T08:00:00.000Z" }));
    draftRepo.upsert(draft("b"));
    draftRepo.upsert(
      draft("draft-auto-rem-1", {
        source: "ai-auto-follow-up",
        status: "ready",
        lastSavedAt: "2026-12-13T08:00:00.000Z",
      }),
    );
    expect(draftRepo.list().map((d) => d.id)).toEqual(["b", "a", "draft-auto-rem-1"]);
    resetDraftsStoreForTest();
    expect(draftRepo.list().map((d) => d.id)).toEqual(["b", "a"]);
  });

  it("keep attachments apart, removed with an empty list or with the draft", async () => {
    const file = { filename: "a.txt", mimeType: "text/plain", contentBase64: "aGFsbG8h" };
    await saveDraftAttachments("d1", [file]);
    await expect(loadDraftAttachments("d1")).resolves.toEqual([
      expect.objectContaining({ id: "att-d1-0", filename: "a.txt", sizeBytes: 6 }),
    ]);
    await saveDraftAttachments("d1", []);
    await expect(loadDraftAttachments("d1")).resolves.toEqual([]);

    await saveDraftAttachments("d2", [file]);
    draftRepo.upsert(draft("d2"));
    draftRepo.remove("d2");
    await vi.waitFor(async () => {
      await expect(loadDraftAttachments("d2")).resolves.toEqual([]);
    });
  });
});

describe("labels", () => {
  const categories = [
    { id: "cat:werk", name: "Werk", bindings: [] },
    { id: "cat:werk/klant", name: "Klant", parentId: "cat:werk", bindings: [] },
    {
      id: "cat:vip",
      name: "VIP",
      bindings: [
        { providerPath: "VIP", accountId: "conn-a" },
        { providerPath: "Label_vip", accountId: "conn-b" },
      ],
    },
  ];

  it("follow the active mailbox's categories; a deleted one stays away until added again", () => {
    syncLabels(categories, "conn-a");
    expect(labelsStore().getState().labels).toEqual(["vip", "werk", "werk/klant"]);
    labelsStore().getState().removeLabel("werk");
    syncLabels(categories, "conn-a");
    expect(labelsStore().getState().labels).toEqual(["vip"]);
    expect(labelsStore().getState().addLabel(" Werk ")).toBe(true);
    syncLabels(categories, "conn-a");
    expect(labelsStore().getState().labels).toEqual(["vip", "werk", "werk/klant"]);
  });

  it("come from an older record without the demo's paths, written as version 2", () => {
    localStorage.setItem(
      STORED_STATE.labels.key,
      JSON.stringify({ state: { labels: ["eigen", "klanten/acme"] }, version: 1 }),
    );
    const migrated = call("labels.migrate", {
      state: { labels: ["eigen", "klanten/acme"] },
      version: 1,
    });
    expect(labelsStore().getState().labels).toEqual(migrated.labels);
    expect(stored(STORED_STATE.labels.key)).toMatchObject({ version: 2 });
  });
});
