import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import type { Message, Thread } from "../mail";
import { stubService } from "../service/testing";
import { resetSettingsStoreForTest, settingsStore } from "../settings";
import { currentAssistant, offlineAssistant, serviceAssistant } from "./client";

function message(
  id: string,
  body: string,
  from = { email: "anna@klant.nl", name: "Anna de Vries" },
) {
  return {
    id,
    from,
    to: [],
    cc: [],
    bcc: [],
    subject: "Offerte dak",
    bodyHtml: "",
    bodyText: body,
    attachments: [],
    receivedAt: "2026-03-02T09:00:00.000Z",
    status: "read",
    labels: [],
  } as unknown as Message;
}

const thread = { id: "thr-1", subject: "Offerte dak" } as unknown as Thread;
const question = message(
  "m-1",
  "Hoi, kun je de offerte voor vrijdag sturen? Het bedrag was 700 euro volgens mij.",
);

beforeAll(initEngineForTests);
beforeEach(() => resetSettingsStoreForTest());
afterEach(() => vi.unstubAllGlobals());

describe("currentAssistant", () => {
  it("answers offline by default and sends nothing", async () => {
    const service = stubService();
    const assistant = currentAssistant();
    expect(assistant.name).toBe("Mock");
    const summary = await assistant.summarizeThread(thread, [question], "nl");
    expect(summary.modelVersion).toBe("tarvel-mock-v1");
    expect(summary.confidence).toBe(80);
    expect(summary.text).toContain("Anna stelt een vraag of doet een verzoek.");
    const replies = await assistant.generateInstantReplies(thread, [question], null, "nl", {
      availableSlots: [],
    });
    expect(replies.map((r) => r.summary)).toEqual([
      "Bevestig en doe morgen",
      "Vraag verduidelijking",
      "Verwijs door",
    ]);
    expect(service.calls).toEqual([]);
  });

  it("uses the service once the user allows it", () => {
    settingsStore().getState().setPrivacy({ externalAiProviderAllowed: true });
    expect(currentAssistant().name).toBe("OpenAI");
  });
});

describe("serviceAssistant", () => {
  it.each([
    ["a 500 answer", { status: 500, body: { error: "x" } }],
    ["an answer without text", { status: 200, body: { answer: "?" } }],
    ["a dropped connection", "down" as const],
  ])("falls back to the offline summary on %s", async (_name, answer) => {
    const service = stubService();
    service.on("POST /ai/messages", answer);
    const summary = await serviceAssistant.summarizeThread(thread, [question], "nl");
    expect(summary).toEqual({
      ...(await offlineAssistant.summarizeThread(thread, [question], "nl")),
      generatedAt: summary.generatedAt,
    });
    expect(service.calls.map((c) => c.route)).toEqual(["GET /ai/summary", "POST /ai/messages"]);
  });

  it("sends the summary request, stores the answer and shows its bullets", async () => {
    const service = stubService();
    service.on("POST /ai/messages", { body: { text: "• Anna wil de offerte voor vrijdag." } });
    service.on("POST /ai/summary", { body: { ok: true } });
    const summary = await serviceAssistant.summarizeThread(thread, [question], "en");
    expect(summary).toMatchObject({
      text: "Anna wil de offerte voor vrijdag.",
      modelVersion: "gpt-4o-mini",
      confidence: 90,
    });
    const sent = service.calls[1]?.body as Record<string, unknown>;
    expect(Object.keys(sent)).toEqual([
      "model",
      "max_tokens",
      "system",
      "messages",
      "kind",
      "temperature",
    ]);
    expect(sent.kind).toBe("summary");
    await vi.waitFor(() => expect(service.calls.map((c) => c.route)).toContain("POST /ai/summary"));
    expect(service.calls.at(-1)?.body).toMatchObject({
      threadId: "thr-1",
      messageCount: 1,
      locale: "en",
    });
  });

  it("reads a cached summary without asking the model", async () => {
    const service = stubService();
    service.on("GET /ai/summary", { body: { text: "• Uit de cache." } });
    const summary = await serviceAssistant.summarizeThread(thread, [question], "nl");
    expect(summary.text).toBe("Uit de cache.");
    expect(service.calls.map((c) => c.route)).toEqual(["GET /ai/summary"]);
  });

  it("falls back to offline replies when the answer is not JSON", async () => {
    const service = stubService();
    service.on("POST /ai/messages", { body: { text: "Sorry, dat lukt niet." } });
    const replies = await serviceAssistant.generateInstantReplies(thread, [question], null, "nl", {
      availableSlots: [],
    });
    expect(replies[0]?.summary).toBe("Bevestig en doe morgen");
  });
});
