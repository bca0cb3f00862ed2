// A new user from registration to the shell: welcome, onboarding, the OAuth stand-in of the local
// service, the return with mail_connected and the import overlay.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot, serviceUrl } from "./harness";

/** Collects every phase and stats text the import overlay shows, in order, from page start. */
function recordImportTexts(page: Page) {
  return page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { importTexts: string[] }).importTexts = seen;
    new MutationObserver(() => {
      const nodes = document.querySelectorAll(".import__phase, .import__stats") as ArrayLike<{
        textContent: string | null;
      }>;
      for (const node of Array.from(nodes)) {
        const text = node.textContent ?? "";
        if (!seen.includes(text)) seen.push(text);
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
}

async function signedUpUser(): Promise<string> {
  const response = await fetch(`${serviceUrl()}/api/users/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: `outlook-${Date.now()}@example.nl`,
      password: "geheim-wachtwoord",
    }),
  });
  const body = (await response.json()) as { token: string };
  return body.token;
}

describe("onboarding", () => {
  it("takes a new user through welcome, Gmail, the stand-in page and the import to the shell", async () => {
    const app = await openApp("/");
    const { page } = app;
    const email = `nieuw-${Date.now()}@example.nl`;

    await page.getByRole("button", { name: "Geen account? Registreer" }).click();
    await page.getByPlaceholder("Je naam").fill("Sanne Bakker");
    await page.getByPlaceholder("jij@voorbeeld.nl").fill(email);
    await page.getByPlaceholder("Min. 8 tekens").fill("geheim-wachtwoord");
    await page.getByPlaceholder("Vul je wachtwoord nogmaals in").fill("geheim-wachtwoord");
    await page.getByRole("checkbox").check();
    await page.getByRole("button", { name: "Account aanmaken" }).click();

    await page.getByRole("heading", { name: "Welkom, Sanne!" }).waitFor({ timeout: 10_000 });
    // Registered with a password: the welcome asks for none.
    await expect(page.getByPlaceholder("Minimaal 8 tekens (overslaan kan)").count()).resolves.toBe(
      0,
    );
    await saveScreenshot(page, "onboarding-welcome");
    await page.getByRole("button", { name: "Aan de slag, mailbox koppelen →" }).click();

    await page.getByRole("heading", { name: "Koppel je mailbox" }).waitFor();
    await page.getByText("OAuth via Google — read-only inbox import").waitFor();
    await expect(page.evaluate(() => localStorage.getItem("tarvel_welcomed"))).resolves.toBe("1");
    await saveScreenshot(page, "onboarding-screen");
    await page.getByRole("button", { name: /^Gmail/ }).click();
    const dialog = page.getByRole("dialog", { name: "Gmail koppelen — hoeveel mail importeren?" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: /^12 maanden/ }).click();

    await page.waitForURL(/\/api\/auth\/gmail\/start\?months=12&ticket=/);
    await page.getByText("Dit is de lokale testservice van Tarvel", { exact: false }).waitFor();
    await saveScreenshot(page, "onboarding-stand-in");
    await page.getByRole("button", { name: "Doorgaan" }).click();

    const overlay = page.getByRole("alert").filter({ hasText: "Gmail wordt ingeladen" });
    await overlay.waitFor({ timeout: 15_000 });
    await overlay
      .getByText(/^Berichten ophalen — \d+ van \d+ \(\d+s\)…$/)
      .waitFor({ timeout: 30_000 });
    await saveScreenshot(page, "onboarding-import");
    const bar = overlay.getByRole("progressbar", { name: "Voortgang mailbox-import" });
    expect(Number(await bar.getAttribute("aria-valuenow"))).toBeLessThanOrEqual(70);
    await expect.poll(() => new URL(page.url()).search, { timeout: 5000 }).toBe("");

    await page.getByRole("navigation", { name: "Navigatie" }).waitFor({ timeout: 60_000 });
    await overlay.waitFor({ state: "detached", timeout: 60_000 });
    // Signed out, the first session check answers 401; nothing else may fail.
    expect(app.errors.filter((e) => !e.includes("status of 401"))).toEqual([]);
    await saveScreenshot(page, "onboarding-shell");
  }, 120_000);

  it("reads the Outlook calendar after the import and ends in the shell", async () => {
    const token = await signedUpUser();
    const app = await openApp("/", {
      localStorage: { tarvel_session_token: token, tarvel_welcomed: "1" },
      prepare: recordImportTexts,
    });
    const { page } = app;
    await page.getByRole("button", { name: /^Outlook/ }).click();
    await page.getByRole("button", { name: /^Schoon/ }).click();
    await page.getByRole("button", { name: "Doorgaan" }).click();
    await page.getByRole("navigation", { name: "Navigatie" }).waitFor({ timeout: 60_000 });
    // The import may start only after the shell is drawn: wait for its last phase, not for the
    // overlay to be gone (it may not have appeared yet).
    const readTexts = () =>
      page.evaluate(() => (window as unknown as { importTexts: string[] }).importTexts);
    await expect.poll(async () => (await readTexts()).at(-1), { timeout: 60_000 }).toBe("Klaar");
    const texts = await readTexts();
    const calendar = texts.indexOf("Agenda synchroniseren…");
    expect(calendar).toBeGreaterThan(0);
    expect(texts.slice(calendar + 1, calendar + 3)).toEqual([
      "Agenda bijgewerkt",
      expect.stringMatching(/^\d+ agenda-items$/),
    ]);
    expect(texts.slice(-2)).toEqual(["Cache verversen…", "Klaar"]);
  }, 120_000);
});
