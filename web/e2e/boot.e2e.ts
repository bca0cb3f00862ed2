import AxeBuilder from "@axe-core/playwright";
import { describe, expect, it } from "vitest";

import { openApp, requestsTo, saveScreenshot } from "./harness";

describe("boot", () => {
  it.each(["light", "dark"] as const)(
    "draws the start screen with the engine loaded (%s)",
    async (colorScheme) => {
      const app = await openApp("/", { colorScheme });
      const { page } = app;

      await expect(page.title()).resolves.toBe("Tarvel");
      await expect(page.locator("html").getAttribute("lang")).resolves.toBe("nl");
      await expect(page.locator("#root > *").count()).resolves.toBeGreaterThan(0);
      await page.getByText("Welkom terug.").waitFor();

      const axe = await new AxeBuilder({ page }).analyze();
      const serious = axe.violations.filter(
        (v) => v.impact === "serious" || v.impact === "critical",
      );
      expect(serious.map((v) => `${v.id}: ${v.help}`)).toEqual([]);
      // Signed out, the session check answers 401, which Chromium logs as a failed load.
      expect(app.errors.filter((e) => !e.includes("status of 401"))).toEqual([]);
      await saveScreenshot(page, `boot-${colorScheme}`);
    },
  );

  it("asks the service for the session without a bearer when signed out", async () => {
    const app = await openApp("/");
    await expect.poll(() => requestsTo(app, "/api/users/me").length).toBeGreaterThan(0);
    for (const request of requestsTo(app, "/api/users/me")) {
      const headers = await request.allHeaders();
      expect(headers.authorization).toBeUndefined();
    }
  });

  it("sends the stored session token to the service and nowhere else", async () => {
    const app = await openApp("/", { localStorage: { tarvel_session_token: "e2e-token" } });
    await expect.poll(() => requestsTo(app, "/api/users/me").length).toBeGreaterThan(0);
    const [me] = requestsTo(app, "/api/users/me");
    expect((await me?.allHeaders())?.authorization).toBe("Bearer e2e-token");

    // A plain fetch goes through the same hook; a look-alike path must not get the token.
    await app.page.evaluate(() => fetch("/apix").catch(() => undefined));
    await expect.poll(() => requestsTo(app, "/apix").length).toBe(1);
    const [lookAlike] = requestsTo(app, "/apix");
    expect((await lookAlike?.allHeaders())?.authorization).toBeUndefined();
  });

  it("shows the Dutch failure card when the engine cannot load", async () => {
    const app = await openApp("/", {
      waitForEngine: false,
      prepare: (page) => page.route(/tarvel-engine[^/]*\.(js|wasm)$/, (route) => route.abort()),
    });
    const alert = app.page.getByRole("alert");
    await alert.getByText("Tarvel kon niet starten").waitFor();
    await expect(alert.getByRole("button", { name: "Herladen" }).isVisible()).resolves.toBe(true);
    await expect(app.page.locator("html").getAttribute("data-engine")).resolves.toBe("failed");
    await saveScreenshot(app.page, "boot-failed");
  });
});
