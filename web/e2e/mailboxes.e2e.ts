// The mailbox list in the settings, against the real local service: a connected Gmail shows,
// a manual sync reports its counts, the accounts and the language survive a reload, and
// disconnecting the last mailbox leads back to onboarding.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, realErrors, saveScreenshot, serviceUrl } from "./harness";

async function signedUpUser(email: string): Promise<string> {
  const response = await fetch(`${serviceUrl()}/api/users/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "geheim-wachtwoord", displayName: "Mila" }),
  });
  const body = (await response.json()) as { token: string };
  return body.token;
}

/** Notes when the import overlay has shown its last phase, from page start. */
function recordImportEnd(page: Page) {
  return page.addInitScript(() => {
    const state = window as unknown as { importDone: boolean };
    state.importDone = false;
    new MutationObserver(() => {
      for (const node of Array.from(document.querySelectorAll(".import__phase"))) {
        if (node.textContent === "Klaar") state.importDone = true;
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

async function openSettings(page: Page, section: string) {
  await page
    .getByRole("navigation", { name: /^(Navigatie|Navigation)$/ })
    .getByRole("button", { name: /^(Instellingen|Settings)$/ })
    .click();
  await page.getByRole("button", { name: section, exact: true }).click();
}

describe("settings → mailboxes", () => {
  it("syncs, survives a reload and disconnects the last mailbox", async () => {
    const email = `mila-${Date.now()}@example.nl`;
    const token = await signedUpUser(email);
    const app = await openApp("/", {
      localStorage: { tarvel_session_token: token, tarvel_welcomed: "1" },
      prepare: recordImportEnd,
    });
    const { page } = app;

    await page.getByRole("button", { name: /^Gmail/ }).click();
    await page.getByRole("button", { name: /^Schoon/ }).click();
    await page.getByRole("button", { name: "Doorgaan" }).click();
    await page.getByRole("navigation", { name: "Navigatie" }).waitFor({ timeout: 60_000 });
    await expect
      .poll(() => page.evaluate(() => (window as unknown as { importDone: boolean }).importDone), {
        timeout: 60_000,
      })
      .toBe(true);
    await page.locator(".overlay-backdrop").first().waitFor({ state: "detached", timeout: 30_000 });

    await openSettings(page, "Mailboxen");
    await page.getByRole("heading", { name: "Instellingen" }).waitFor();
    const row = page.locator(".settings-row").filter({ hasText: `gmail — ${email}` });
    await row.waitFor();
    await page.getByText(`${email} — gekoppeld aan OAuth`).waitFor();
    await saveScreenshot(page, "settings-mailboxes");

    await page.getByRole("button", { name: "Sync Gmail" }).click();
    await page.getByText(/^gmail sync klaar: \d+ threads, \d+ mails/).waitFor({ timeout: 30_000 });

    await page.getByRole("button", { name: "Verschijning", exact: true }).click();
    await page
      .locator("label")
      .filter({ hasText: /^English$/ })
      .click();
    await expect(page.getByRole("radio", { name: "English" }).isChecked()).resolves.toBe(true);
    await page.getByRole("heading", { name: "Appearance & language" }).waitFor();
    await saveScreenshot(page, "settings-appearance");

    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await openSettings(page, "Mailboxes");
    await page.getByText(`${email} — connected via OAuth`).waitFor();
    await page.emulateMedia({ colorScheme: "dark" });
    await saveScreenshot(page, "settings-mailboxes-dark");
    const stored = await page.evaluate(() => localStorage.getItem("tarvel-accounts"));
    expect(JSON.parse(stored ?? "{}")).toMatchObject({
      version: 1,
      state: { accounts: [{ id: "acc-personal", email, providerType: "gmail" }] },
    });

    await page
      .locator(".settings-row")
      .filter({ hasText: `gmail — ${email}` })
      .getByRole("button", { name: "Disconnect" })
      .click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText(`Mila (gmail) loskoppelen? Tarvel stopt met synchroniseren`).waitFor();
    await saveScreenshot(page, "settings-disconnect");
    await dialog.getByRole("button", { name: "Disconnect" }).click();
    await page.getByText("Mila (gmail) losgekoppeld.").waitFor({ timeout: 15_000 });
    await page
      .getByRole("heading", { name: /mailbox/i })
      .first()
      .waitFor();
    await expect(page.locator(".onboarding").count()).resolves.toBe(1);

    const after = await page.evaluate(() => localStorage.getItem("tarvel-accounts"));
    expect(JSON.parse(after ?? "{}")).toMatchObject({
      state: { accounts: [{ id: "acc-personal", email: "jij@example.com", providerType: "mock" }] },
    });
    expect(realErrors(app.errors)).toEqual([]);
  }, 180_000);
});
