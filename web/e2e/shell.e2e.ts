import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot } from "./harness";

const pathAndQuery = (url: string) => {
  const { pathname, search } = new URL(url);
  return `${pathname}${search}`;
};

describe("application shell", () => {
  it("shows the error card when a screen throws", async () => {
    const app = await openApp("/?__throw=1", { localStorage: { tarvel_test_hooks: "1" } });
    const alert = app.page.getByRole("alert");
    await alert.getByText("Tarvel liep tegen een fout aan").waitFor();
    await alert
      .getByText("De pagina kan niet worden getoond. Vaak helpt het om opnieuw te laden.")
      .waitFor();
    await expect(alert.locator("pre").textContent()).resolves.toContain("__throw=1");
    await expect(alert.getByRole("button", { name: "Herladen" }).isVisible()).resolves.toBe(true);
    expect(app.errors.some((e) => e.includes("[Tarvel] AppErrorBoundary caught:"))).toBe(true);
    await saveScreenshot(app.page, "shell-error-card");
  });

  it("ignores the throw switch without the test flag", async () => {
    const app = await openApp("/?__throw=1&demo=1");
    await app.page.getByRole("navigation", { name: "Navigatie" }).waitFor();
    await expect(app.page.getByText("Tarvel liep tegen een fout aan").count()).resolves.toBe(0);
  });

  it("lets a guest into the shell through the demo entry", async () => {
    const app = await openApp("/");
    await app.page.getByRole("button", { name: "Demo bekijken" }).click();
    await app.page.getByRole("navigation", { name: "Navigatie" }).waitFor();
    // The demo inbox holds unread mail, so the title carries the count.
    await expect.poll(() => app.page.title()).toMatch(/^\(\d+\) Tarvel$/);
    await saveScreenshot(app.page, "shell-demo");
  });

  it("keeps view and thread in the address and follows back and forward", async () => {
    const app = await openApp("/?demo=1&view=trash&thread=T1");
    const { page } = app;
    const nav = page.getByRole("navigation", { name: "Navigatie" });
    await nav.waitFor();
    await expect(
      nav.getByRole("button", { name: "Prullenbak" }).getAttribute("aria-current"),
    ).resolves.toBe("page");
    expect(pathAndQuery(page.url())).toBe("/?demo=1&view=trash&thread=T1");

    await nav.getByRole("button", { name: "Inbox" }).click();
    await expect.poll(() => pathAndQuery(page.url())).toBe("/");
    await nav.getByRole("button", { name: "Agenda", exact: true }).click();
    await expect.poll(() => pathAndQuery(page.url())).toBe("/?view=agenda");
    await page.getByRole("region", { name: "Agenda" }).waitFor();

    await page.evaluate(() => history.pushState(null, "", "/?view=sent"));
    await page.evaluate(() => history.pushState(null, "", "/aikosten"));
    await page.goBack();
    await expect
      .poll(() => nav.getByRole("button", { name: "Verzonden" }).getAttribute("aria-current"))
      .toBe("page");
    await page.goForward();
    await page.getByRole("region", { name: "AI-kosten" }).waitFor();
  });

  it("opens the roadmap, refuses an empty wish list and composes one", async () => {
    const app = await openApp("/?demo=1");
    const { page } = app;
    await page.getByRole("button", { name: /^roadmap$/i }).click();
    const dialog = page.getByRole("dialog", { name: "Roadmap" });
    await dialog.waitFor();
    await dialog.getByText(/^\d+ gedaan/).waitFor();
    await dialog.getByRole("button", { name: "Wenslijst maken" }).click();
    await page.getByText("Selecteer eerst een paar features").waitFor();

    await dialog.getByRole("searchbox").fill("slack");
    await expect(dialog.getByRole("checkbox").count()).resolves.toBe(1);
    await dialog.getByRole("checkbox").check();
    await dialog.getByRole("button", { name: "Wenslijst maken" }).click();
    await expect(dialog.getByRole("textbox", { name: "Wenslijst" }).inputValue()).resolves.toMatch(
      /^Wenslijst — features om toe te voegen:\n\nKoppelingen:\n {2}• Doorsturen naar Slack — /,
    );
    await saveScreenshot(page, "shell-roadmap");
    await page.keyboard.press("Escape");
    await expect(dialog.count()).resolves.toBe(0);
  });
});
