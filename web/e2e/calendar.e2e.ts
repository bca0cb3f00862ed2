// The agenda in Chromium against the real local service: a new user's sample month, moving an
// event by dragging (the service keeps it; a refused move goes back with a notice), and the
// keyboard: arrows move the focus, Enter opens the editor.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot } from "./harness";
import { api, connectedAccount, importDone } from "./serviceAccounts";

const HOUR_PX = 48;

async function createEvent(
  account: { token: string; connectionId: string },
  title: string,
  start: Date,
): Promise<string> {
  const response = await api(
    `/calendar/events?connectionId=${account.connectionId}`,
    {
      method: "POST",
      body: JSON.stringify({
        title,
        startAt: start.toISOString(),
        endAt: new Date(start.getTime() + 3_600_000).toISOString(),
      }),
    },
    account.token,
  );
  expect(response.status).toBe(201);
  return ((await response.json()) as { id: string }).id;
}

async function storedStart(token: string, id: string): Promise<string> {
  const response = await api(`/calendar/events/${id}`, {}, token);
  return ((await response.json()) as { startAt: string }).startAt;
}

/** Presses the block, moves it one hour down in small steps, and lets go. */
async function dragOneHourDown(page: Page, id: string): Promise<void> {
  const block = page.locator(`[data-event-id="${id}"]`);
  await block.scrollIntoViewIfNeeded();
  const box = await block.boundingBox();
  if (!box) throw new Error("the event is not drawn");
  const x = box.x + box.width / 2;
  const y = box.y + Math.min(10, box.height / 2);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + 3);
  await page.mouse.move(x, y + HOUR_PX / 2, { steps: 4 });
  await page.mouse.move(x, y + HOUR_PX, { steps: 4 });
  await page.mouse.up();
}

// Today at 10:00 in the page's zone, so the event is in the week shown.
function todayAt(hour: number): Date {
  const now = new Date();
  return new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), hour));
}

describe("agenda", () => {
  it("shows a new user's week, keeps a dragged event and sends a refused one back", async () => {
    const account = await connectedAccount(0);
    await importDone(account.token);
    const moved = await createEvent(account, "Sleeptest", todayAt(10));
    const refused = await createEvent(account, "Weigertest", todayAt(13));
    const app = await openApp("/?view=agenda", {
      timezoneId: "UTC",
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    const grid = page.getByRole("grid", { name: "Agendarooster" });
    await grid.waitFor({ timeout: 20_000 });
    // The sample month: stand-ups on working days (only a weekend week can lack them).
    await page.locator(`[data-event-id="${moved}"]`).waitFor({ timeout: 15_000 });
    const standUps = await grid.getByRole("button", { name: /^Stand-up/ }).count();
    const weekday = new Date().getUTCDay();
    if (weekday !== 0 && weekday !== 6) expect(standUps).toBeGreaterThan(0);
    await saveScreenshot(page, "agenda-week");

    await dragOneHourDown(page, moved);
    await expect
      .poll(() => storedStart(account.token, moved), { timeout: 10_000 })
      .toBe(new Date(todayAt(11)).toISOString());
    await page.getByText(/^Verplaatst naar/).waitFor();

    // The service refuses the next move: the block goes back and a notice says so.
    await page.route("**/api/calendar/events/**", (route) =>
      route.request().method() === "PATCH"
        ? route.fulfill({
            status: 500,
            contentType: "application/json",
            body: '{"error":"Storing"}',
          })
        : route.continue(),
    );
    const block = page.locator(`[data-event-id="${refused}"]`);
    const before = await block.evaluate((el) => (el as HTMLElement).style.top);
    await dragOneHourDown(page, refused);
    await page.getByText("Verplaatsen mislukt").waitFor();
    await expect.poll(() => block.evaluate((el) => (el as HTMLElement).style.top)).toBe(before);
    expect(await storedStart(account.token, refused)).toBe(todayAt(13).toISOString());
  }, 90_000);

  it("moves the focus with the arrows and opens the editor with Enter, in the demo too", async () => {
    const app = await openApp("/?demo=1&view=agenda", { colorScheme: "dark" });
    const { page } = app;
    const grid = page.getByRole("grid", { name: "Agendarooster" });
    await grid.waitFor();
    await page
      .getByRole("button", { name: /^Stand-up/ })
      .first()
      .waitFor();
    await page.keyboard.press("ArrowRight");
    const focused = page.locator(".agenda__column[data-focused]");
    await focused.waitFor();
    const first = await focused.getAttribute("data-date");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => focused.getAttribute("data-date")).not.toBe(first);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Nieuwe afspraak" });
    await dialog.waitFor();
    await dialog.getByRole("textbox", { name: "Titel" }).fill("Toetsenbord");
    await saveScreenshot(page, "agenda-editor-dark");
    await dialog.getByRole("button", { name: "Aanmaken" }).click();
    await page.getByText("Afspraak toegevoegd").waitFor();
    await grid.getByRole("button", { name: /^Toetsenbord/ }).waitFor();
  }, 60_000);
});
