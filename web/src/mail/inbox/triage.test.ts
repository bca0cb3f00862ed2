// @vitest-environment jsdom
import "fake-indexeddb/auto";

import { type InfiniteData, QueryClient } from "@tanstack/react-query";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { type Draft, inboxRules, type Reminder } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import { useSessionStore } from "../../session";
import { STORED_STATE } from "../../storage/storedState";
import { useToastStore } from "../../toast/ToastStore";
import { resetMailProvidersForTest } from "../currentProvider";
import { accountScope, mailKeys } from "../queries/keys";
import { loadThreadPage, type ThreadPage } from "../queries/threadPages";
import { MailService, ThreadService } from "../services";
import { draftRepo, resetDraftsStoreForTest } from "../stores/drafts";
import {
  cancelAutoRemindersForMove,
  reminderRepo,
  resetRemindersStoreForTest,
} from "../stores/reminders";
import type { Thread } from "../types";
import { performThreadAction, undoLast } from "./actions";
import { bulkAction } from "./bulk";
import type { TriageContext } from "./context";
import { inbox, inboxStore, resetInboxStoreForTest } from "./inboxStore";
import { applyLabel, dropOnLabel, THREAD_DRAG_TYPE } from "./labels";
import { listedThreads } from "./lists";
import { listRefresh } from "./refresh";
import { clearHoldsForTest, isHeld } from "./removalHold";

const thread = (id: string, subject = `Onderwerp ${id}`): Thread =>
  ({
    id,
    accountId: "acc-default",
    subject,
    mailIds: [`${id}-m1`],
    participants: [],
    lastActiveAt: "2026-12-14T10:00:00.000Z",
    aiSummary: null,
    hasAttachments: false,
    isMuted: false,
    latestFrom: { name: "Ria", email: "ria@example.nl" },
    latestSnippet: "",
  }) as unknown as Thread;

const localDraft = (id: string): Draft => ({
  id,
  accountId: "acc-default",
  inReplyToMailId: null,
  to: [],
  cc: [],
  bcc: [],
  subject: "Concepttekst",
  bodyHtml: "",
  bodyText: "Hallo",
  attachments: [],
  source: "user",
  aiMetadata: null,
  scheduledAt: null,
  lastSavedAt: "2026-12-14T10:00:00.000Z",
  status: "editing",
});

const notices = () => useToastStore.getState().toasts.map((t) => t.message);

let client: QueryClient;
let selected: string | null;

function seedList(folder: string, ids: string[]): void {
  client.setQueryData<InfiniteData<ThreadPage>>(mailKeys.threads(folder, accountScope(), null), {
    pages: [{ threads: ids.map((id) => thread(id)), nextBefore: null }],
    pageParams: [null],
  });
}

function context(folder = "inbox", view = folder): TriageContext {
  return {
    client,
    view,
    folder,
    visibleIds: () => listedThreads(client, folder).map((t) => t.id),
    selectedThreadId: () => selected,
    selectThread: (id) => {
      selected = id;
    },
  };
}

beforeAll(initEngineForTests);

beforeEach(() => {
  localStorage.clear();
  resetInboxStoreForTest();
  resetDraftsStoreForTest();
  resetRemindersStoreForTest();
  resetMailProvidersForTest();
  clearHoldsForTest();
  useToastStore.setState({ toasts: [] });
  useSessionStore.setState({ status: "guest", user: null, demo: true });
  client = new QueryClient();
  selected = null;
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("single actions and Z", () => {
  it("E five times quickly archives five threads in turn; Z restores them newest first, then has nothing left", async () => {
    const archived: string[] = [];
    const restored: string[] = [];
    vi.spyOn(ThreadService, "archive").mockImplementation((id) => {
      archived.push(id);
      return Promise.resolve();
    });
    vi.spyOn(ThreadService, "restoreToInbox").mockImplementation((id) => {
      restored.push(id);
      return Promise.resolve();
    });
    seedList("inbox", ["t1", "t2", "t3", "t4", "t5", "t6"]);
    selected = "t1";
    const ctx = context();
    const runs = [1, 2, 3, 4, 5].map(() => performThreadAction(ctx, "archive", selected ?? ""));
    // Each key took the thread off the list at once and selected the next one.
    expect(listedThreads(client, "inbox").map((t) => t.id)).toEqual(["t6"]);
    expect(selected).toBe("t6");
    await Promise.all(runs);
    expect(archived).toEqual(["t1", "t2", "t3", "t4", "t5"]);
    expect(inbox().undoStack.map((e) => e.description)).toEqual([
      '"Onderwerp t1" gearchiveerd',
      '"Onderwerp t2" gearchiveerd',
      '"Onderwerp t3" gearchiveerd',
      '"Onderwerp t4" gearchiveerd',
      '"Onderwerp t5" gearchiveerd',
    ]);

    for (let i = 0; i < 6; i++) await undoLast(ctx);
    expect(restored).toEqual(["t5", "t4", "t3", "t2", "t1"]);
    expect(selected).toBe("t1");
    expect(notices().slice(-2)).toEqual([
      'Ondaan: "Onderwerp t1" gearchiveerd',
      "Niets om ongedaan te maken",
    ]);
    expect(isHeld("t1")).toBe(false);
  });

  it("keeps only the newest five undo entries", async () => {
    vi.spyOn(ThreadService, "trash").mockResolvedValue();
    seedList("inbox", ["a", "b", "c", "d", "e", "f", "g"]);
    for (const id of ["a", "b", "c", "d", "e", "f"]) {
      await performThreadAction(context(), "trash", id);
    }
    expect(inbox().undoStack.map((e) => e.id.split("-")[1])).toEqual(["b", "c", "d", "e", "f"]);
  });

  it("undoing a trash taken from the archive puts the thread back in the archive (demo mailbox)", async () => {
    const demo = (await import("../currentProvider")).demoMailProvider();
    const [first] = await demo.fetchThreads("inbox");
    const id = first!.id;
    await demo.archive(id);
    seedList("archive", [id]);
    await performThreadAction(context("archive"), "trash", id);
    expect((await demo.fetchThreads("trash")).map((t) => t.id)).toContain(id);
    await undoLast(context("archive"));
    expect((await demo.fetchThreads("archive")).map((t) => t.id)).toContain(id);
    expect((await demo.fetchThreads("inbox")).map((t) => t.id)).not.toContain(id);
  });

  it("a failed restore says so and keeps the entry for another Z", async () => {
    vi.spyOn(ThreadService, "archive").mockResolvedValue();
    const restore = vi
      .spyOn(ThreadService, "restoreToInbox")
      .mockRejectedValueOnce(new Error("Niet gevonden"))
      .mockResolvedValueOnce();
    seedList("inbox", ["t1"]);
    await performThreadAction(context(), "archive", "t1");
    await undoLast(context());
    expect(notices().at(-1)).toBe(
      "Ongedaan maken mislukt (Niet gevonden). Druk nog eens op Z om het opnieuw te proberen.",
    );
    expect(inbox().undoStack).toHaveLength(1);
    await undoLast(context());
    expect(restore).toHaveBeenCalledTimes(2);
    expect(inbox().undoStack).toHaveLength(0);
  });

  it("a failed archive brings the thread back and selects it again", async () => {
    vi.spyOn(ThreadService, "archive").mockRejectedValue(new Error("  "));
    const invalidate = vi.spyOn(client, "invalidateQueries");
    seedList("inbox", ["t1", "t2"]);
    selected = "t1";
    await performThreadAction(context(), "archive", "t1");
    expect(selected).toBe("t1");
    expect(notices().at(-1)).toBe("Archiveren mislukt");
    expect(isHeld("t1")).toBe(false);
    expect(invalidate).toHaveBeenCalledWith({ queryKey: mailKeys.threadsAll() });
    expect(inbox().undoStack).toHaveLength(0);
  });

  it("undo brings back the automatic reminders the archive cancelled", async () => {
    const auto: Reminder = {
      id: "rem-1",
      targetType: "thread",
      targetId: "t1",
      returnAt: "2026-12-20T09:00:00.000Z",
      condition: "ifNoReply",
      source: "auto",
      createdAt: "2026-12-10T09:00:00.000Z",
      cancelledAt: null,
      cancelReason: null,
      autoDraftId: null,
      reminderText: null,
      state: "returned",
    };
    reminderRepo.upsert(auto);
    // What the service's provider does after a successful archive.
    vi.spyOn(ThreadService, "archive").mockImplementation((id) => {
      cancelAutoRemindersForMove(id, "archive");
      return Promise.resolve();
    });
    vi.spyOn(ThreadService, "restoreToInbox").mockResolvedValue();
    seedList("inbox", ["t1"]);
    await performThreadAction(context(), "archive", "t1");
    expect(reminderRepo.get("rem-1")?.state).toBe("cancelled-user");
    await undoLast(context());
    expect(reminderRepo.get("rem-1")).toMatchObject({ state: "returned", cancelReason: null });
  });

  it("a local draft deleted with E comes back with Z", async () => {
    const draft = localDraft("d1");
    draftRepo.upsert(draft);
    const archive = vi.spyOn(ThreadService, "archive");
    seedList("drafts", ["udraft-thr-d1"]);
    await performThreadAction(context("drafts"), "archive", "udraft-thr-d1");
    expect(archive).not.toHaveBeenCalled();
    expect(draftRepo.get("d1")).toBeUndefined();
    expect(notices()).toContain("Concept verwijderd");
    await performThreadAction(context("drafts"), "spam", "udraft-thr-d1");
    await undoLast(context("drafts"));
    expect(draftRepo.get("d1")).toMatchObject({ subject: "Concepttekst" });
  });
});

describe("throttling and the removal hold", () => {
  it("a throttled archive shows one notice, waits what the service names, then pushes one undo entry", async () => {
    vi.useFakeTimers();
    const archive = vi
      .spyOn(ThreadService, "archive")
      .mockRejectedValueOnce(new Error("OUTLOOK_THROTTLED:2:busy"))
      .mockRejectedValueOnce(new Error("OUTLOOK_THROTTLED:2:busy"))
      .mockResolvedValueOnce();
    seedList("inbox", ["t1"]);
    const done = performThreadAction(context(), "archive", "t1");
    await vi.advanceTimersByTimeAsync(1999);
    expect(archive).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(archive).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(archive).toHaveBeenCalledTimes(3);
    expect(notices()).toEqual([
      "Wordt op de achtergrond archiveren — Outlook is even druk.",
      "Gearchiveerd — Z om ongedaan te maken",
    ]);
    expect(inbox().undoStack).toHaveLength(1);
  });

  it("a held thread stays out of refetched inbox pages until its hold ends after the action settled", async () => {
    vi.useFakeTimers();
    const { demoMailProvider } = await import("../currentProvider");
    vi.spyOn(demoMailProvider(), "fetchThreads").mockResolvedValue([thread("t1"), thread("t2")]);
    let finish = () => {};
    vi.spyOn(ThreadService, "archive").mockImplementation(
      () => new Promise<void>((resolve) => (finish = resolve)),
    );
    seedList("inbox", ["t1", "t2"]);
    const request = { folder: "inbox", allLinked: false, subfolder: null, before: null };
    const done = performThreadAction(context(), "archive", "t1");
    // Longer than the hold while the service is still busy: the hold lasts until it settles.
    await vi.advanceTimersByTimeAsync(inboxRules.holdMs + 1000);
    expect((await loadThreadPage(request)).threads.map((t) => t.id)).toEqual(["t2"]);
    finish();
    await done;
    await vi.advanceTimersByTimeAsync(inboxRules.holdMs - 1);
    expect((await loadThreadPage(request)).threads.map((t) => t.id)).toEqual(["t2"]);
    expect((await loadThreadPage({ ...request, folder: "archive" })).threads).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect((await loadThreadPage(request)).threads.map((t) => t.id)).toEqual(["t1", "t2"]);
  });

  it("changes refetch at most every 2 s, and not during the quiet window until 14 s after the last activity", async () => {
    vi.useFakeTimers();
    const invalidate = vi.spyOn(client, "invalidateQueries").mockResolvedValue();
    const refetches = () =>
      invalidate.mock.calls.filter(([filters]) => filters?.queryKey?.[0] === "threads").length;
    const refresh = listRefresh(client);
    refresh.onChange();
    refresh.onChange();
    expect(refetches()).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(refetches()).toBe(2);

    refresh.extendAfterActivity();
    await vi.advanceTimersByTimeAsync(4000);
    refresh.onChange(); // inside the window: pushes the settle back
    await vi.advanceTimersByTimeAsync(13_999);
    expect(refetches()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(refetches()).toBe(3);
    expect(refresh.isQuiet()).toBe(false);
  });
});

describe("bulk runs and labels", () => {
  it("archive the selection in order, delete local drafts here, count failures and undo what moved", async () => {
    vi.useFakeTimers();
    draftRepo.upsert(localDraft("d1"));
    const archive = vi
      .spyOn(ThreadService, "archive")
      .mockImplementation((id) =>
        id === "t2" ? Promise.reject(new Error("Kapot")) : Promise.resolve(),
      );
    const restore = vi.spyOn(ThreadService, "restoreToInbox").mockResolvedValue();
    seedList("inbox", ["t1", "udraft-thr-d1", "t2"]);
    inbox().selectAllThreadIds(["t1", "udraft-thr-d1", "t2"]);
    const progress: number[] = [];
    const done = bulkAction(context(), "archive", (n) => progress.push(n));
    // Three rows of 160 ms, two pauses of 70 ms: done well within a second.
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(archive.mock.calls.map(([id]) => id)).toEqual(["t1", "t2"]);
    expect(progress).toEqual([1, 2, 3]);
    expect(draftRepo.get("d1")).toBeUndefined();
    expect(notices().at(-1)).toBe("2 gearchiveerd, 1 mislukt");
    expect(inbox().selectedThreadIds).toEqual([]);
    await undoLast(context());
    expect(restore.mock.calls.map(([id]) => id)).toEqual(["t1"]);
    expect(draftRepo.get("d1")).toBeDefined();
  });

  it.each([
    ["inbox", true],
    ["archive", false],
  ])("labelling from %s files the thread away: %s", async (view, filed) => {
    vi.spyOn(ThreadService, "get").mockImplementation((id) => Promise.resolve(thread(id)));
    const add = vi.spyOn(MailService, "addLabel").mockResolvedValue();
    const archive = vi.spyOn(ThreadService, "archive").mockResolvedValue();
    seedList(view, ["t1", "udraft-thr-x"]);
    const result = await applyLabel(context(view), ["t1", "udraft-thr-x"], "werk/klant");
    expect(result).toEqual({ count: 1, labelled: ["t1"] });
    expect(add).toHaveBeenCalledWith("t1-m1", "werk/klant");
    await Promise.resolve();
    expect(archive).toHaveBeenCalledTimes(filed ? 1 : 0);
    expect(inbox().undoStack).toHaveLength(0);
  });

  it("rows dropped on a label are labelled and counted; a foreign drag does nothing", async () => {
    vi.spyOn(ThreadService, "get").mockImplementation((id) => Promise.resolve(thread(id)));
    const add = vi.spyOn(MailService, "addLabel").mockResolvedValue();
    const drag = (text: string) => ({
      getData: (type: string) => (type === THREAD_DRAG_TYPE ? text : ""),
    });
    await dropOnLabel(context("archive"), "werk", drag('["t1","t2"]'));
    expect(notices().at(-1)).toBe('Label "werk" toegevoegd (2 conversaties)');
    await dropOnLabel(context("archive"), "werk", drag("niet-json"));
    expect(add).toHaveBeenCalledTimes(2);
  });
});

describe("the inbox store", () => {
  it("keeps pins, toggles and saved searches; selection, removal marks and undo live in memory", () => {
    const store = inbox();
    store.pinThread("t1");
    store.pinThread("t1");
    store.toggleHideRead();
    store.toggleSelect("t2");
    store.markRemovingThread("t2");
    store.pushUndo({ id: "u", description: "d", performedAt: 1, undo: async () => {} });
    const saved = store.saveSearch("Klanten", "label:klant offerte");
    expect(saved).toMatchObject({ name: "Klanten", color: "#14b8a6" });
    expect(saved.id).toMatch(/^ss-\d+-[0-9a-z]{4}$/);
    const record: unknown = JSON.parse(localStorage.getItem(STORED_STATE.inbox.key) ?? "null");
    expect(record).toEqual({
      version: 1,
      state: {
        pinnedThreadIds: ["t1"],
        hideRead: true,
        bundleNewsletters: false,
        savedSearches: [saved],
      },
    });
    expect([STORED_STATE.inbox.key, STORED_STATE.inbox.version]).toEqual([
      inboxRules.storeKey,
      inboxRules.storeVersion,
    ]);
    resetInboxStoreForTest();
    expect(inboxStore().getState()).toMatchObject({
      pinnedThreadIds: ["t1"],
      hideRead: true,
      selectedThreadIds: [],
      removingThreadIds: [],
      undoStack: [],
    });
  });

  it.each(["{oops", JSON.stringify({ version: 1, state: { pinnedThreadIds: "t1" } })])(
    "starts from the initial values when the record is unreadable (%s)",
    (text) => {
      localStorage.setItem(STORED_STATE.inbox.key, text);
      expect(inbox()).toMatchObject({ pinnedThreadIds: [], savedSearches: [], hideRead: false });
    },
  );
});
