// Loading the AI cost screen over a stubbed service: how each outcome of the two requests is told,
// and a ready answer drawn up by the engine.

import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { type Answer, stubService } from "../service/testing";
import { loadAiCosts } from "./load";

const SUMMARY = {
  totals: { totalCostUsd: 12.5, totalRequests: 0, totalTokens: 1234567 },
  perDay: [{ date: "2026-03-01", costUsd: 0.004, requests: 1 }],
  perFeature: [],
  perModel: [],
  perUser: [],
};

beforeAll(initEngineForTests);
afterEach(() => vi.unstubAllGlobals());

function serve(summary: Answer, recent: Answer) {
  const service = stubService();
  service.on("GET /admin/ai-costs/summary", summary);
  service.on("GET /admin/ai-costs/recent", recent);
  return service;
}

describe("loading the AI costs", () => {
  it.each<[string, Answer, Answer, { title: string; subtitle?: string }]>([
    [
      "a session gone",
      { status: 401 },
      { status: 200, body: { rows: [] } },
      { title: "Log eerst in" },
    ],
    ["a user who is no operator", { status: 404 }, { status: 404 }, { title: "Niet gevonden" }],
    ["a 401 beside a 404", { status: 404 }, { status: 401 }, { title: "Log eerst in" }],
    [
      "another failure",
      { status: 500 },
      { status: 200, body: { rows: [] } },
      { title: "Kon dashboard niet laden", subtitle: "HTTP 500/200" },
    ],
    [
      "no answer at all",
      "down",
      { status: 200, body: { rows: [] } },
      { title: "Kon dashboard niet laden", subtitle: "Failed to fetch" },
    ],
  ])("tells %s", async (_name, summary, recent, expected) => {
    serve(summary, recent);
    await expect(loadAiCosts(30)).resolves.toEqual({ kind: "failed", ...expected });
  });

  it("asks for the period and the last 200 requests together and shows their figures", async () => {
    const service = serve({ body: SUMMARY }, { body: { rows: [] } });
    const loaded = await loadAiCosts(7);
    expect(service.calls.map((c) => c.route)).toEqual([
      "GET /admin/ai-costs/summary",
      "GET /admin/ai-costs/recent",
    ]);
    expect(loaded.kind).toBe("ready");
    if (loaded.kind !== "ready") return;
    expect(loaded.view.tiles).toEqual({
      total: "$12.50",
      requests: "0",
      tokens: "1,234,567",
      average: "$0.00",
    });
    expect(loaded.view.days[0]).toMatchObject({ cost: "$0.0040", percent: 100, requests: "1 req" });
  });
});
