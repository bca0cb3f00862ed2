// @vitest-environment jsdom
// The send flow over the real stores and the demo mailbox's provider: undo, send later across a
// restart, failures kept as drafts and retried. Time is faked; the provider's send is watched.
import "fake-indexeddb/auto";

import {
  afterEach,
  beforeAll,
  beforeEach,
  describe,
  expect,
  it,
  type MockInstance,
  vi,
} from "vitest";

import type { Draft } from "../../engine";
import { initEngineForTests } from "../../engine/testing";
import {
  currentMailProvider,
  draftRepo,
  loadDraftAttachments,
  type Message,
  resetDraftsStoreForTest,
} from "../../mail";
import { resetSettingsStoreForTest } from "../../settings";
import { runToastAction, type Toast, useToastStore } from "../../toast/ToastStore";
import { resetComposersForTest, useComposerStore } from "../composerStore";
import type { ComposedMail } from "../types";
import {
  cancelPlanned,
  pendingSendCount,
  resetSendQueueForTest,
  resumeWaitingSends,
  sendComposed,
} from "./index";

const HOUR = 3_600_000;
// Node's own task queue, which the faked timers leave alone (the draft database runs on it).
const nextTask = (globalThis as unknown as { setImmediate: (run: (v?: unknown) => void) => void })
  .setImmediate;

function composed(extra: Partial<ComposedMail> = {}): ComposedMail {
  return {
    composer: "inline",
    mode: "reply",
    to: [{ email: "anna@example.nl" }],
    cc: [],
    bcc: [],
    subject: "Plan",
    bodyText: "Hoi Anna,\n\nZie bijlage.",
    attachments: [
      {
        id: "a1",
        filename: "notitie.txt",
        mimeType: "text/plain",
        sizeBytes: 5,
        isInline: false,
        dataUrl: "data:text/plain;base64,SGFsbG8=",
      },
    ],
    threadId: "thr-1",
    threadMessages: [],
    followUp: "default",
    ...extra,
  };
}

const toastNamed = (label: string): Toast | undefined =>
  useToastStore
    .getState()
    .toasts.find((t) => t.undo && (t.actionLabel ?? "Ongedaan maken") === label);
const messages = () => useToastStore.getState().toasts.map((t) => t.message);
const waiting = () => draftRepo.list().filter((d) => d.status === "scheduled");

/** Lets the stores' promises (the draft database, the provider) run between timer steps. */
async function settle(ms = 0): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 20; i++) await new Promise((r) => nextTask(r));
}

/** A restart: nothing in memory survives, the stored drafts do. */
function restart(): void {
  resetSendQueueForTest();
  resetDraftsStoreForTest();
  useToastStore.setState({ toasts: [] });
}

let send: MockInstance;

beforeAll(async () => {
  await initEngineForTests();
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  vi.setSystemTime(new Date("2026-12-15T09:00:00.000Z"));
  localStorage.clear();
  resetSettingsStoreForTest();
  resetComposersForTest();
  restart();
  send = vi
    .spyOn(currentMailProvider(), "sendMail")
    .mockResolvedValue({ id: "m-sent" } as unknown as Message);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("the undo window", () => {
  it("undo within the window sends nothing and reopens the composer with the mail", async () => {
    useComposerStore.setState({ dockThreadId: "thr-1" });
    const close = vi.fn();
    const mail = composed();
    expect(await sendComposed(mail, { close })).toBe("queued");
    expect(close).toHaveBeenCalledOnce();
    expect(messages()).toContain("Mail wordt verzonden over 5s…");
    expect(waiting()).toHaveLength(1);
    expect(pendingSendCount()).toBe(1);

    await settle(4000);
    runToastAction(toastNamed("Ongedaan maken")!);
    await settle();
    expect(messages()).toEqual(["Verzending geannuleerd"]);
    await settle(10_000);
    expect(send).not.toHaveBeenCalled();
    expect(useComposerStore.getState().inline?.restore).toBe(mail);
    expect(draftRepo.list()).toEqual([]);
    expect(pendingSendCount()).toBe(0);
  });

  it("undo after moving to another thread keeps the reply for its own thread", async () => {
    useComposerStore.setState({ dockThreadId: "thr-2" });
    expect(await sendComposed(composed(), { close: vi.fn() })).toBe("queued");
    await settle(1000);
    runToastAction(toastNamed("Ongedaan maken")!);
    await settle(10_000);
    expect(send).not.toHaveBeenCalled();
    expect(useComposerStore.getState().inline).toBeNull();
    const [kept] = draftRepo.list() as (Draft & { inlineReply?: { threadId: string } })[];
    expect(kept).toMatchObject({ status: "editing", bodyText: "Hoi Anna,\n\nZie bijlage." });
    expect(kept?.inlineReply?.threadId).toBe("thr-1");
    expect(await loadDraftAttachments(kept!.id)).toMatchObject([{ filename: "notitie.txt" }]);
  });

  it("after the window the provider gets exactly one send and the waiting draft goes", async () => {
    await sendComposed(composed(), { close: vi.fn() });
    await settle(4999);
    expect(send).not.toHaveBeenCalled();
    await settle(1);
    expect(messages()).toEqual(["Verzonden"]);
    await settle(60_000);
    expect(send).toHaveBeenCalledOnce();
    const [message, , options] = send.mock.calls[0] as [
      { bodyText: string; bodyHtml: string; attachments: unknown[] },
      unknown,
      { serializedAttachments: unknown[] },
    ];
    expect(message.bodyText).toContain("Hoi Anna,\n\nZie bijlage.");
    expect(message.bodyHtml).toContain("<div>Hoi Anna,</div>");
    expect(options.serializedAttachments).toEqual([
      { filename: "notitie.txt", mimeType: "text/plain", contentBase64: "SGFsbG8=" },
    ]);
    expect(draftRepo.list()).toEqual([]);
  });
});

describe("send later across a restart", () => {
  const later = () => composed({ sendAt: new Date(Date.now() + 2 * HOUR).toISOString() });

  it("restarted before its time: sent once, at its time", async () => {
    expect(await sendComposed(later(), { close: vi.fn() })).toBe("queued");
    const notice = useToastStore.getState().toasts[0]!;
    expect(notice.durationMs).toBe(28_000);
    expect(notice.message).toMatch(/^Wordt verzonden rond .+ — tik op Ongedaan om af te breken\.$/);
    await settle(HOUR);
    restart();

    await resumeWaitingSends();
    await settle();
    expect(pendingSendCount()).toBe(1);
    await settle(HOUR - 1000);
    expect(send).not.toHaveBeenCalled();
    await settle(1000);
    await settle(10_000);
    expect(send).toHaveBeenCalledOnce();
    expect(draftRepo.list()).toEqual([]);
  });

  it("restarted after its time: offered as a draft, not sent, until the user says so", async () => {
    await sendComposed(later(), { close: vi.fn() });
    await settle();
    restart();
    vi.setSystemTime(Date.now() + 3 * HOUR);

    await resumeWaitingSends();
    await settle();
    const sendNow = toastNamed("Nu verzenden")!;
    expect(sendNow.message).toMatch(
      /^“Plan” zou om .+ verzonden worden, maar Tarvel was toen gesloten\./,
    );
    expect(toastNamed("Bewerken")).toBeDefined();
    await settle(10 * HOUR);
    expect(send).not.toHaveBeenCalled();
    expect(draftRepo.list()).toMatchObject([{ status: "editing", subject: "Plan" }]);

    runToastAction(sendNow);
    await settle();
    expect(send).toHaveBeenCalledOnce();
    expect(draftRepo.list()).toEqual([]);
  });

  it.each([
    ["keep", "editing", undefined],
    ["edit", undefined, "Plan"],
  ] as const)(
    "cancelled from the planned list (%s): never sent, nothing lost",
    async (then, draftStatus, reopened) => {
      useComposerStore.setState({ dockThreadId: "thr-1" });
      await sendComposed(later(), { close: vi.fn() });
      const [waiting] = draftRepo.list();
      expect(cancelPlanned(waiting!.id, then)).toBe(true);
      await settle();
      expect(messages()).toEqual(["Geplande verzending geannuleerd"]);
      await settle(3 * HOUR);
      expect(send).not.toHaveBeenCalled();
      expect(pendingSendCount()).toBe(0);
      expect(draftRepo.get(waiting!.id)?.status).toBe(draftStatus);
      expect(useComposerStore.getState().inline?.restore?.subject).toBe(reopened);
    },
  );

  it("a time more than 7 days ahead is refused and nothing is queued", async () => {
    const close = vi.fn();
    const mail = composed({ sendAt: new Date(Date.now() + 8 * 24 * HOUR).toISOString() });
    expect(await sendComposed(mail, { close })).toBe("kept");
    expect(close).not.toHaveBeenCalled();
    expect(messages()).toEqual(["Kies een verzendtijd binnen 7 dagen."]);
    expect(draftRepo.list()).toEqual([]);
  });
});

describe("a failed send", () => {
  it.each([
    [
      "the draft was saved",
      false,
      "Verbinding verbroken (vaak bij grote bijlagen) — concept bewaard Concept staat in Concepten — niets verloren.",
    ],
    [
      "the draft could not be saved",
      true,
      "Verbinding verbroken (vaak bij grote bijlagen) Het concept kon niet worden bewaard — kies Probeer opnieuw voordat je Tarvel sluit.",
    ],
  ])("the notice says whether %s", async (_case, storageRefuses, notice) => {
    send.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await sendComposed(composed(), { close: vi.fn() });
    await settle();
    if (storageRefuses) {
      vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
        throw new DOMException("vol", "QuotaExceededError");
      });
    }
    await settle(5000);
    await settle();
    expect(send).toHaveBeenCalledOnce();
    const failure = toastNamed("Probeer opnieuw")!;
    expect(failure.message).toBe(notice);
    expect(failure.durationMs).toBe(15_000);
    if (!storageRefuses) {
      expect(draftRepo.list()).toMatchObject([
        { status: "editing", bodyText: "Hoi Anna,\n\nZie bijlage.", scheduledAt: null },
      ]);
    }
  });

  it("a retry that succeeds sends once more, at once, and leaves no draft", async () => {
    send.mockRejectedValueOnce(new Error("Ontvanger geweigerd"));
    await sendComposed(composed(), { close: vi.fn() });
    await settle(5000);
    await settle();
    expect(draftRepo.list()).toHaveLength(1);
    runToastAction(toastNamed("Probeer opnieuw")!);
    await settle();
    expect(send).toHaveBeenCalledTimes(2);
    expect(draftRepo.list()).toEqual([]);
    expect(messages()).toContain("Verzonden");
  });
});

describe("validation", () => {
  it.each([
    ["inline", "Geen ontvanger", 2200],
    ["modal", "Voeg een ontvanger toe", 2500],
  ] as const)("a %s composer without recipients keeps the mail", async (composer, text, ms) => {
    const close = vi.fn();
    expect(await sendComposed(composed({ composer, to: [] }), { close })).toBe("kept");
    expect(useToastStore.getState().toasts).toMatchObject([{ message: text, durationMs: ms }]);
    expect(close).not.toHaveBeenCalled();
  });

  it("an inline image whose marker was deleted still goes, as an ordinary attachment", async () => {
    const image = {
      id: "i1",
      filename: "logo.png",
      mimeType: "image/png",
      sizeBytes: 3,
      isInline: true,
      contentId: "logo1",
      dataUrl: "data:image/png;base64,AAEC",
    };
    await sendComposed(composed({ attachments: [image], bodyText: "Geen plaatje meer" }), {
      close: vi.fn(),
    });
    await settle(5000);
    await settle();
    const [message, , options] = send.mock.calls[0] as [
      { attachments: unknown[] },
      unknown,
      { serializedAttachments: unknown[] },
    ];
    expect(message.attachments).toMatchObject([{ id: "i1", isInline: false }]);
    expect(options.serializedAttachments).toEqual([
      { filename: "logo.png", mimeType: "image/png", contentBase64: "AAEC" },
    ]);
  });
});
