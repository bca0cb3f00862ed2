// The mailbox screen in Chromium against a local service of its own whose sample mailboxes hold
// thousands of threads: switching views, a keyboard-only pass (j/k, e, z, g i, ?), a long list
// that keeps only a window of rows in the document while it scrolls and pages, saving a search,
// switching mailboxes in the account menu, and an accessibility scan in light and dark.

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import AxeBuilder from "@axe-core/playwright";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { resultsDir } from "./globalSetup";
import { openApp, saveScreenshot } from "./harness";
import { defaultServiceBinary, type LocalService, startLocalService } from "./localService";
import { connectMailbox, importDone, newUser, targetService } from "./serviceAccounts";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
let service: LocalService;
let token = "";

beforeAll(async () => {
  service = await startLocalService({
    binary: defaultServiceBinary(webDir),
    webRoot: join(webDir, "dist"),
    logFile: join(resultsDir, "localservice-list.log"),
    extraArgs: ["--password-hash", "fast", "--sync-seconds", "1", "--large-mailbox", "1"],
  });
  targetService(service.url);
}, 60_000);

/** One user with a large sample mailbox, made by the first test that needs it. */
async function userToken(): Promise<string> {
  if (token === "") {
    const user = await newUser("lijst");
    await connectMailbox(user.token, "gmail", 1);
    await importDone(user.token);
    token = user.token;
  }
  return token;
}

afterAll(async () => {
  targetService(null);
  await service?.stop();
});

const list = (page: Page) => page.getByRole("region", { name: "Gesprekken" });
const rows = (page: Page) => list(page).locator("li[data-thread-id]");
const selected = (page: Page) =>
  list(page)
    .locator('li:has(button[aria-current="true"])')
    .getAttribute("data-thread-id", { timeout: 10_000 });
// A button's name is its text and, when shown, its count ("Inbox 12").
const nav = (page: Page, name: string) =>
  page.getByRole("navigation").getByRole("button", { name: new RegExp(`^${name}( \\d+)?$`) });

async function open(colorScheme: "light" | "dark" = "light") {
  const app = await openApp("/", {
    baseURL: service.url,
    colorScheme,
    localStorage: { tarvel_session_token: await userToken(), tarvel_welcomed: "1" },
  });
  await rows(app.page).first().waitFor({ timeout: 30_000 });
  return app;
}

describe("the mailbox screen", () => {
  it("switches views from the sidebar and with g then i", async () => {
    const { page } = await open();
    await nav(page, "Verzonden").click();
    await expect.poll(() => nav(page, "Verzonden").getAttribute("aria-current")).toBe("page");
    await rows(page).first().waitFor({ timeout: 30_000 });
    await page.keyboard.press("g");
    await page.keyboard.press("i");
    await expect.poll(() => page.url()).not.toContain("view=sent");
    await expect.poll(() => nav(page, "Inbox").getAttribute("aria-current")).toBe("page");
  }, 90_000);

  it("triages with the keyboard alone: j, k, e, z and the ? overview", async () => {
    const { page } = await open();
    const ids = await rows(page).evaluateAll((items) =>
      items.map((item) => (item as HTMLElement).dataset.threadId ?? ""),
    );
    await page.keyboard.press("j");
    await expect.poll(() => selected(page)).toBe(ids[0]);
    await page.keyboard.press("j");
    await expect.poll(() => selected(page)).toBe(ids[1]);
    await page.keyboard.press("k");
    await expect.poll(() => selected(page)).toBe(ids[0]);

    await page.keyboard.press("e");
    await expect.poll(() => selected(page)).toBe(ids[1]);
    expect(await list(page).locator(`li[data-thread-id="${ids[0]}"]`).count()).toBe(0);
    await page.getByText("Gearchiveerd — Z om ongedaan te maken").first().waitFor();
    await page.keyboard.press("z");
    await page
      .getByText(/^Ondaan: .* gearchiveerd$/)
      .first()
      .waitFor({ timeout: 30_000 });
    await expect
      .poll(() => list(page).locator(`li[data-thread-id="${ids[0]}"]`).count(), {
        timeout: 30_000,
      })
      .toBe(1);

    await page.keyboard.press("?");
    const overview = page.getByRole("dialog");
    await overview.waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => overview.count()).toBe(0);
  }, 90_000);

  it("keeps only a window of rows in the document while a long list scrolls and pages", async () => {
    const { page } = await open();
    const scroller = list(page).locator(".thread-list__scroll");
    let total = 0;
    for (let step = 0; step < 12; step++) {
      await scroller.evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
      await page.waitForTimeout(400);
      total = Number(await rows(page).last().getAttribute("aria-setsize"));
      expect(await rows(page).count()).toBeLessThan(40);
    }
    // Pages came in as the end drew near.
    expect(total).toBeGreaterThan(300);
    await saveScreenshot(page, "list-long-scrolled");
  }, 120_000);

  it("saves a search from the toolbar into the sidebar, and Wis filter clears it", async () => {
    const { page } = await open();
    const search = page.getByRole("search").getByLabel("Zoeken", { exact: true });
    await search.fill("offerte");
    await page.getByRole("button", { name: "Bewaar zoekopdracht" }).click();
    const name = page.getByLabel("Naam voor deze opgeslagen zoekopdracht:");
    expect(await name.inputValue()).toBe("offerte");
    await name.fill("Offertes");
    await name.press("Enter");
    await page.getByText('"Offertes" opgeslagen — staat in sidebar onder Saved').waitFor();
    const saved = page.getByRole("navigation").getByRole("button", { name: "Offertes" });
    expect(await saved.getAttribute("title")).toBe("Zoekopdracht: offerte");

    await page.getByRole("button", { name: "Wis filter" }).click();
    await expect.poll(() => search.inputValue()).toBe("");
    await rows(page).first().waitFor();
    // The saved search brings the query back.
    await saved.click();
    await expect.poll(() => search.inputValue()).toBe("offerte");
  }, 90_000);

  it("switches between two mailboxes in the account menu", async () => {
    const user = await newUser("wissel");
    await connectMailbox(user.token, "gmail");
    await connectMailbox(user.token, "outlook");
    await importDone(user.token);
    const { page } = await openApp("/", {
      baseURL: service.url,
      localStorage: { tarvel_session_token: user.token, tarvel_welcomed: "1" },
    });
    const switcher = page.getByRole("button", { name: /^Wissel account: / });
    const pills = page.getByRole("group", { name: "Mailbox wisselen" }).getByRole("button");
    await expect.poll(() => pills.count(), { timeout: 30_000 }).toBe(2);

    await switcher.click();
    const choices = page.getByRole("menuitemradio");
    expect(await choices.count()).toBe(2);
    const other = choices.and(page.locator('[aria-checked="false"]'));
    const address = (await other.getAttribute("title")) ?? "";
    await other.click();
    await expect.poll(() => switcher.getAttribute("aria-label")).toBe(`Wissel account: ${address}`);
    const active = pills.and(page.locator('[aria-pressed="true"]'));
    expect(await active.getAttribute("title")).toBe(address);
  }, 120_000);

  it.each(["light", "dark"] as const)(
    "has no serious accessibility violations on the mailbox screen (%s)",
    async (colorScheme) => {
      const { page } = await open(colorScheme);
      const axe = await new AxeBuilder({ page }).include(".shell").analyze();
      const serious = axe.violations.filter(
        (v) => v.impact === "serious" || v.impact === "critical",
      );
      expect(serious.map((v) => `${v.id}: ${v.help} ${String(v.nodes[0]?.target)}`)).toEqual([]);
      await saveScreenshot(page, `list-${colorScheme}`);
    },
    90_000,
  );
});
