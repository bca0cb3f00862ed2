// The account menu, Settings → Account and the console's entry, in Chromium against the real
// local service: signing out, leaving the demo, setting the password, and /admin.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { LINUX_BUILD } from "./globalSetup";
import { openApp, realErrors, saveScreenshot, serviceUrl } from "./harness";
import { api, connectedAccount, importDone, PASSWORD } from "./serviceAccounts";

async function openShell(colorScheme: "light" | "dark" = "light") {
  const account = await connectedAccount();
  await importDone(account.token);
  const app = await openApp("/", {
    colorScheme,
    localStorage: { tarvel_session_token: account.token, tarvel_welcomed: "1" },
  });
  await app.page.getByRole("navigation", { name: "Navigatie" }).waitFor();
  return { ...account, app };
}

const focusedText = (page: Page) => page.evaluate(() => document.activeElement?.textContent);
const focusedRole = (page: Page) =>
  page.evaluate(() => document.activeElement?.getAttribute("role"));
// The account switcher names the active mailbox.
const switcher = (page: Page) => page.getByRole("button", { name: /^Wissel account: / });
const storedToken = (page: Page) =>
  page.evaluate(() => localStorage.getItem("tarvel_session_token"));

// Each waits for a first import of the sample mailbox, which takes a while.
const SHELL_TEST = { timeout: 90_000 };

describe("account menu", SHELL_TEST, () => {
  it.each(["light", "dark"] as const)(
    "opens by keyboard, closes with Escape and leads to Settings → Account (%s)",
    async (colorScheme) => {
      const { app } = await openShell(colorScheme);
      const { page } = app;
      const button = switcher(page);

      await button.focus();
      await page.keyboard.press("Enter");
      const menu = page.getByRole("menu", { name: "Accountmenu" });
      await menu.waitFor();
      // The mailboxes come first, then the account's own items; logging out is last.
      await expect(focusedRole(page)).resolves.toBe("menuitemradio");
      await page.keyboard.press("ArrowUp");
      await expect(focusedText(page)).resolves.toMatch(/^Uitloggen/);
      await saveScreenshot(page, `account-menu-${colorScheme}`);

      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
      await expect(button.evaluate((el) => el === document.activeElement)).resolves.toBe(true);

      await button.click();
      await page.getByRole("menuitem", { name: "Account en wachtwoord" }).click();
      await page.getByRole("heading", { name: "Account", exact: true }).waitFor();
      await page.getByText("Stel of wijzig je wachtwoord om in te loggen").waitFor();
      await saveScreenshot(page, `settings-account-${colorScheme}`);
      expect(realErrors(app.errors)).toEqual([]);
    },
  );

  it("signs out: back to the sign-in screen, the token gone here and at the service", async () => {
    const { token, app } = await openShell();
    const { page } = app;
    await switcher(page).focus();
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");

    await page.getByText("Welkom terug.").waitFor();
    await expect(storedToken(page)).resolves.toBeNull();
    expect((await api("/users/me", {}, token)).status).toBe(401);
  });

  it("lets a demo guest leave the demo for good", async () => {
    const app = await openApp("/?demo=1");
    const { page } = app;
    await switcher(page).click();
    await page.getByRole("menuitem", { name: "Demo verlaten" }).click();

    await page.getByText("Welkom terug.").waitFor();
    expect(new URL(page.url()).search).toBe("");
    await page.reload();
    await page.getByRole("button", { name: "Demo bekijken" }).waitFor();
  });
});

describe("desktop download card", SHELL_TEST, () => {
  it("offers the published Linux build on Linux", async () => {
    const { app } = await openShell();
    const card = app.page.getByRole("link", { name: /Desktop-app/ });
    await card.getByText("Download voor Linux").waitFor();
    await expect(card.getAttribute("href")).resolves.toBe(
      `${serviceUrl()}/downloads/${LINUX_BUILD}`,
    );
  });
});

describe("settings → account → password", SHELL_TEST, () => {
  it("refuses a short one, saves with the current one, and says when saving failed", async () => {
    const { email, app } = await openShell();
    const { page } = app;
    await switcher(page).click();
    await page.getByRole("menuitem", { name: "Account en wachtwoord" }).click();
    const current = page.getByLabel("Huidig wachtwoord", { exact: true });
    const next = page.getByLabel("Nieuw wachtwoord", { exact: true });
    const save = page.getByRole("button", { name: "Opslaan", exact: true });

    await next.fill(" kort  ");
    await save.click();
    await page.getByText("Een wachtwoord moet minimaal 8 tekens zijn.").waitFor();

    await current.fill(PASSWORD);
    await next.fill("nieuw-wachtwoord-1");
    await save.click();
    await page.getByText("Wachtwoord opgeslagen.").waitFor();
    await expect(next.inputValue()).resolves.toBe("");
    const signIn = (password: string) =>
      api("/users/login", { method: "POST", body: JSON.stringify({ email, password }) });
    expect((await signIn("nieuw-wachtwoord-1")).status).toBe(200);

    await page.route("**/api/users/set-password", (route) => route.abort("connectionrefused"));
    await current.fill("nieuw-wachtwoord-1");
    await next.fill("nog-een-wachtwoord");
    await save.click();
    await page.getByText("Wachtwoord opslaan mislukt.").waitFor();
    await expect(next.inputValue()).resolves.toBe("nog-een-wachtwoord");
  });
});

describe("administration console", () => {
  it("opens its own sign-in under /admin, signs in and out", async () => {
    const { email } = await connectedAccount();
    const app = await openApp("/admin");
    const { page } = app;
    await page.getByRole("heading", { name: "Tarvel Admin" }).waitFor();
    await expect(page.getByRole("navigation", { name: "Navigatie" }).count()).resolves.toBe(0);

    await page.getByLabel("E-mail").fill(email);
    await page.getByLabel("Wachtwoord").fill("niet-dit");
    await page.getByRole("button", { name: "Inloggen" }).click();
    await page.getByRole("alert").getByText("Onjuiste inloggegevens").waitFor();

    await page.getByLabel("Wachtwoord").fill(PASSWORD);
    await page.getByRole("button", { name: "Inloggen" }).click();
    await page.getByRole("heading", { name: "Dashboard" }).waitFor();
    await page.getByText(email).waitFor();
    await saveScreenshot(page, "admin-entry");

    await page.getByRole("button", { name: "Uitloggen" }).click();
    await page.getByRole("heading", { name: "Tarvel Admin" }).waitFor();
    await expect(storedToken(page)).resolves.toBeNull();
  });
});
