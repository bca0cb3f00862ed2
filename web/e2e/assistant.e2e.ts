// The assistant in the reading pane, in Chromium against the local service: with the default
// settings a demo thread gets its summary from the engine's local rules, and no mail text goes to
// the service's /ai routes.

import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot } from "./harness";

describe("assistant cards", () => {
  it("summarises a demo thread offline and asks the service nothing", async () => {
    const app = await openApp("/?demo=1");
    const { page } = app;
    const aiRequests: string[] = [];
    page.on("request", (request) => {
      if (new URL(request.url()).pathname.includes("/ai/")) aiRequests.push(request.url());
    });
    const list = page.getByRole("region", { name: "Gesprekken" }).getByRole("listitem");
    await list.first().getByRole("button").click();
    const pane = page.getByRole("region", { name: "Gesprek" });
    const summary = pane.getByTestId("assistant-summary");
    // The summary waits for the selection to settle (1.5 s) before it is asked for.
    await summary.waitFor({ timeout: 10_000 });
    expect(await summary.getByRole("heading").textContent()).toBe("Samenvatting");
    expect(await summary.getByText("Lokaal").count()).toBe(1);
    expect(await summary.locator("li").count()).toBeGreaterThan(0);
    await saveScreenshot(page, "assistant-summary");
    expect(aiRequests).toEqual([]);
  });
});
