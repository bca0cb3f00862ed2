// Search in Chromium against the real local service: a query typed in the box finds what the
// query language says (a word, and the same word with another left out), and one character asks
// the service nothing. The results are the thread list: its keys, bulk selection and undo act
// on them.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, realErrors, requestsTo, saveScreenshot } from "./harness";
import { api, connectedAccount, importDone, sendMail } from "./serviceAccounts";

const results = (page: Page) => page.getByRole("region", { name: "Gesprekken" });
const resultIds = (page: Page) =>
  results(page)
    .locator("li[data-thread-id]")
    .evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.threadId ?? ""));
const selected = (page: Page) =>
  results(page)
    .locator('li:has(button[aria-current="true"])')
    .getAttribute("data-thread-id", { timeout: 10_000 });

async function send(account: { token: string; connectionId: string }, subject: string) {
  await sendMail(account, {
    subject,
    to: "zoektest@example.nl",
    bodyHtml: "",
    bodyText: `Over ${subject}`,
  });
}

describe("search", () => {
  it("finds what the query says, leaves out what it negates, and asks nothing for one character", async () => {
    const account = await connectedAccount(6);
    await importDone(account.token);
    const word = `zoekproef${Date.now().toString(36)}`;
    await send(account, `${word} offerte`);
    await send(account, `${word} planning`);
    const app = await openApp("/", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    const box = page.getByRole("searchbox", { name: "Zoeken" });
    await box.waitFor({ timeout: 20_000 });

    await page.keyboard.press("/");
    await page.keyboard.type("z");
    await page.waitForTimeout(1_000);
    expect(requestsTo(app, "/mail/threads/search")).toHaveLength(0);

    await box.fill(word);
    await results(page)
      .locator(".list-row__subject")
      .getByText(`${word} offerte`, { exact: true })
      .waitFor({ timeout: 15_000 });
    await results(page)
      .locator(".list-row__subject")
      .getByText(`${word} planning`, { exact: true })
      .waitFor();

    await box.fill(`${word} -offerte`);
    await page.waitForTimeout(1_500);
    await results(page)
      .locator(".list-row__subject")
      .getByText(`${word} planning`, { exact: true })
      .waitFor();
    await expect(
      results(page)
        .locator(".list-row__subject")
        .getByText(`${word} offerte`, { exact: true })
        .count(),
    ).resolves.toBe(0);
    await saveScreenshot(page, "search-negated");
    expect(app.errors).toEqual([]);
  }, 90_000);

  it("acts on the results as on any list: J then E, Shift-click, Z", async () => {
    const account = await connectedAccount(6);
    const sender = await connectedAccount(0);
    await importDone(account.token);
    const connections = (await (await api("/auth/connections", {}, account.token)).json()) as {
      items: { email: string }[];
    };
    const mailbox = connections.items[0]?.email ?? "";
    const word = `lijstproef${Date.now().toString(36)}`;
    for (const n of ["een", "twee", "drie"]) {
      await sendMail(sender, {
        subject: `${word} ${n}`,
        to: mailbox,
        bodyHtml: "",
        bodyText: `Over ${n}`,
      });
    }
    const app = await openApp("/", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    const box = page.getByRole("searchbox", { name: "Zoeken" });
    await box.waitFor({ timeout: 20_000 });
    await box.fill(word);
    await expect.poll(async () => (await resultIds(page)).length, { timeout: 20_000 }).toBe(3);
    // Grouped by age, with the count of the group.
    await results(page).getByText("Vandaag").waitFor();
    const [first, second, third] = await resultIds(page);

    await results(page).locator(`li[data-thread-id="${first}"] button`).first().click();
    await page.keyboard.press("j");
    await expect.poll(() => selected(page)).toBe(second);
    await page.keyboard.press("e");
    await expect.poll(() => resultIds(page)).toEqual([first, third]);
    await expect.poll(() => selected(page)).toBe(third);
    await page.getByText("Gearchiveerd — Z om ongedaan te maken").waitFor({ timeout: 15_000 });

    await results(page)
      .locator(`li[data-thread-id="${first}"] button`)
      .first()
      .click({ modifiers: ["Shift"] });
    const bulk = page.getByRole("toolbar", { name: "Acties voor de selectie" });
    await bulk.getByText("1 geselecteerd").waitFor();
    await bulk.getByRole("button", { name: "Annuleer" }).click();

    await page.keyboard.press("z");
    await expect
      .poll(async () => (await resultIds(page)).includes(second ?? ""), { timeout: 20_000 })
      .toBe(true);
    await expect.poll(() => selected(page)).toBe(second);
    await saveScreenshot(page, "search-triage");
    expect(realErrors(app.errors)).toEqual([]);
  }, 120_000);
});
