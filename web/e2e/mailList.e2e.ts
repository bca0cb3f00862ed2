// The thread list in Chromium against the real local service: the demo mailbox for a guest, a
// signed-in user's sample mailbox, new mail arriving over the change stream without a reload
// (also while Settings is open: the sidebar count and the window title follow), and a guest
// after that user who sees the demo, never the user's cached mail.

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { resultsDir } from "./globalSetup";
import { openApp, realErrors, saveScreenshot } from "./harness";
import { defaultServiceBinary, startLocalService } from "./localService";
import {
  api,
  connectedAccount,
  connectMailbox,
  importDone,
  newUser,
  sendMail,
  targetService,
} from "./serviceAccounts";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");

const list = (page: Page) => page.getByRole("region", { name: "Gesprekken" });
const rows = (page: Page) => list(page).getByRole("listitem");

describe("thread list", () => {
  it("shows the demo mailbox to a guest, also in dark mode", async () => {
    const app = await openApp("/?demo=1", { colorScheme: "dark" });
    await rows(app.page).first().waitFor();
    // The demo inbox: 36 messages in 34 threads, minus sent-only, spam and drafts.
    // Only a window of the rows is drawn; each says how many there are.
    const size = await rows(app.page).last().getAttribute("aria-setsize");
    expect(Number(size)).toBeGreaterThan(25);
    await expect(list(app.page).getByRole("button").first().textContent()).resolves.toMatch(/\S/);
    // The list scrolls inside the window; nothing in it stretches the page.
    await expect(
      app.page.evaluate(() => document.documentElement.scrollHeight - window.innerHeight),
    ).resolves.toBe(0);
    // The session check's 401 is how a guest is recognised; nothing else may fail.
    expect(app.errors.filter((e) => !e.includes("401"))).toEqual([]);
    await saveScreenshot(app.page, "mail-list-demo-dark");
  });

  it("shows a signed-in user's mail, takes new mail from the stream, and keeps it from a guest", async () => {
    const account = await connectedAccount(6);
    await importDone(account.token);
    const app = await openApp("/?view=sent", {
      localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
    });
    const { page } = app;
    await rows(page).first().waitFor({ timeout: 20_000 });
    const before = await rows(page).count();
    expect(before).toBeGreaterThan(0);
    await saveScreenshot(page, "mail-list-signed-in");

    // Sent from another device: only the change stream can tell this page.
    const subject = `Stroomtest ${Date.now()}`;
    await sendMail(account, {
      subject,
      bodyHtml: "<p>Via de stroom</p>",
      bodyText: "Via de stroom",
    });
    await list(page).getByText(subject).waitFor({ timeout: 15_000 });

    // Signed out on this machine (the cached mail stays on disk for the same user's return) …
    await page.waitForTimeout(1_500);
    expect((await api("/users/logout", { method: "POST" }, account.token)).status).toBe(200);
    await page.goto("/?demo=1");
    await page.waitForSelector('html[data-engine="ready"]');
    // … a guest on the demo sees the demo's threads, never that user's.
    await rows(page).first().waitFor();
    await page
      .getByRole("link", { name: "Verzonden" })
      .or(page.getByRole("button", { name: "Verzonden" }))
      .first()
      .click();
    await rows(page).first().waitFor();
    await expect(list(page).getByText(subject).count()).resolves.toBe(0);
    expect(await list(page).textContent()).not.toContain("ontvanger@example.nl");
  }, 90_000);

  it("follows new mail with Settings open: the inbox count and the window title", async () => {
    // A service of its own whose new-mail timer delivers to every mailbox every 3 s.
    const service = await startLocalService({
      binary: defaultServiceBinary(webDir),
      webRoot: join(webDir, "dist"),
      logFile: join(resultsDir, "localservice-new-mail.log"),
      extraArgs: ["--password-hash", "fast", "--sync-seconds", "1", "--new-mail-seconds", "3"],
    });
    targetService(service.url);
    try {
      const user = await newUser("nieuwemail");
      await connectMailbox(user.token, "gmail", 1);
      await importDone(user.token);
      const app = await openApp("/", {
        baseURL: service.url,
        localStorage: { tarvel_session_token: user.token, tarvel_welcomed: "1" },
      });
      const { page } = app;
      await rows(page).first().waitFor({ timeout: 30_000 });
      await page.getByRole("navigation").getByRole("button", { name: "Instellingen" }).click();
      await list(page).waitFor({ state: "detached" });
      const inbox = page.getByRole("navigation").getByRole("button", { name: /^Inbox( \d+)?$/ });
      const count = async () => Number(/\d+$/.exec((await inbox.textContent()) ?? "")?.[0] ?? 0);
      const unreadInTitle = async () => Number(/^\((\d+)\)/.exec(await page.title())?.[1] ?? 0);
      const before = await count();
      await expect.poll(count, { timeout: 30_000 }).toBeGreaterThan(before);
      await expect.poll(unreadInTitle, { timeout: 10_000 }).toBeGreaterThan(before);
      await saveScreenshot(page, "mail-list-new-mail-in-settings");
      // Settings reads routes this service may refuse; only a refused load is allowed.
      expect(
        realErrors(app.errors).filter((e) => !e.startsWith("Failed to load resource")),
      ).toEqual([]);
    } finally {
      targetService(null);
      await service.stop();
    }
  }, 120_000);
});
