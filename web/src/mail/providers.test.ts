import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { NotFoundError } from "../service/providerError";
import { serializeAttachments } from "./backend/attachments";
import { BackendMailProvider } from "./backend/BackendMailProvider";
import { DemoMailProvider } from "./demo/DemoMailProvider";
import type { Attachment, MailChangeEvent } from "./types";

beforeAll(initEngineForTests);

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the service's provider", () => {
  it("tells its listeners once per 250 ms, however many changes came in", () => {
    vi.useFakeTimers();
    const provider = new BackendMailProvider({
      openStream: () => {
        throw new Error("no stream in this test");
      },
    });
    const events: MailChangeEvent[] = [];
    const stop = provider.subscribeToChanges((event) => events.push(event));
    provider.notifyAll();
    vi.advanceTimersByTime(100);
    provider.notifyAll();
    provider.notifyAll();
    vi.advanceTimersByTime(150);
    expect(events).toEqual([{ type: "mail-removed", mailId: "__sync__" }]);
    provider.notifyAll();
    vi.advanceTimersByTime(250);
    expect(events).toHaveLength(2);
    stop();
  });
});

describe("the demo provider", () => {
  it("moves threads, tells its listeners and starts over on request", async () => {
    const demo = new DemoMailProvider(0);
    const events: string[] = [];
    demo.subscribeToChanges((event) => events.push(event.type));
    const [first] = await demo.fetchThreads("inbox");
    await demo.archive(first!.id);
    expect(events).toContain("thread-updated");
    expect((await demo.fetchThreads("archive")).map((t) => t.id)).toContain(first!.id);
    demo.resetFixtures();
    expect((await demo.fetchThreads("inbox")).map((t) => t.id)).toContain(first!.id);
  });

  it("answers an unknown id with NotFoundError naming it", async () => {
    const error = await new DemoMailProvider(0).fetchThread("thr-999").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(NotFoundError);
    expect(error).toMatchObject({ message: "Thread thr-999 bestaat niet" });
  });
});

describe("attachments for sending", () => {
  const file = (extra: Partial<Attachment>): Attachment => ({
    id: "a",
    filename: "offerte.pdf",
    mimeType: "application/pdf",
    sizeBytes: 3,
    ...extra,
  });

  it("take the data URL's content, read an object URL and skip one without either", async () => {
    vi.stubGlobal("fetch", () => Promise.resolve(new Response(new Uint8Array([104, 105]))));
    await expect(
      serializeAttachments([
        file({ dataUrl: "data:application/pdf;base64,JVBE" }),
        file({ objectUrl: "blob:x", isInline: true, contentId: "logo" }),
        file({}),
      ]),
    ).resolves.toEqual([
      { filename: "offerte.pdf", mimeType: "application/pdf", contentBase64: "JVBE" },
      {
        filename: "offerte.pdf",
        mimeType: "application/pdf",
        contentBase64: "aGk=",
        isInline: true,
        contentId: "logo",
      },
    ]);
  });

  it.each([
    [
      "gone",
      () => Promise.reject(new TypeError("Failed to fetch")),
      'Bijlage "offerte.pdf" is niet meer beschikbaar — voeg het bestand opnieuw toe',
    ],
    [
      "unreadable",
      () => Promise.resolve(new Response("", { status: 404 })),
      'Bijlage "offerte.pdf" kon niet worden gelezen',
    ],
  ])("say which file is %s", async (_, read, message) => {
    vi.stubGlobal("fetch", read);
    await expect(serializeAttachments([file({ objectUrl: "blob:x" })])).rejects.toThrow(message);
  });
});
