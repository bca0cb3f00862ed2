// Search in Chromium against the real local service: a query typed in the box finds what the
// query language says (a word, and the same word with another left out), and one character asks
// the service nothing.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, requestsTo, saveScreenshot } from "./harness";
import { connectedAccount, importDone, sendMail } from "./serviceAccounts";

const results = (page: Page) => page.getByRole("region", { name: "Zoekresultaten" });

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
    await results(page).getByText(`${word} offerte`, { exact: true }).waitFor({ timeout: 15_000 });
    await results(page).getByText(`${word} planning`, { exact: true }).waitFor();

    await box.fill(`${word} -offerte`);
    await page.waitForTimeout(1_500);
    await results(page).getByText(`${word} planning`, { exact: true }).waitFor();
    await expect(results(page).getByText(`${word} offerte`, { exact: true }).count()).resolves.toBe(
      0,
    );
    await saveScreenshot(page, "search-negated");
    expect(app.errors).toEqual([]);
  }, 90_000);
});
