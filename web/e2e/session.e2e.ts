// Signing in, registering and signing out in Chromium against the real local service.

import { execFile } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import type { Page } from "playwright-core";
import { describe, expect, inject, it } from "vitest";

import { openApp, requestsTo, saveScreenshot, serviceUrl } from "./harness";
import { defaultServiceBinary } from "./localService";

const PASSWORD = "lang-genoeg-1";
// Past the session gate the first-run welcome would come next; these tests are about the gate.
const WELCOMED = { tarvel_welcomed: "1" };
let counter = 0;

function newAddress(): string {
  counter += 1;
  return `e2e-${Date.now()}-${counter}@voorbeeld.nl`;
}

/** An account made directly on the service, as another device would. */
async function existingAccount(displayName = "Eva"): Promise<string> {
  const email = newAddress();
  const response = await fetch(`${serviceUrl()}/api/users/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: PASSWORD, displayName }),
  });
  expect(response.status).toBe(201);
  return email;
}

async function fillRegistration(page: Page, email: string, password: string): Promise<void> {
  await page.getByRole("button", { name: "Geen account? Registreer" }).click();
  await page.getByLabel("Naam").fill("Anne de Vries");
  await page.getByLabel("E-mail").fill(email);
  await page.getByLabel("Wachtwoord", { exact: true }).fill(password);
  await page.getByLabel("Herhaal wachtwoord").fill(password);
  await page.getByRole("checkbox").check();
}

async function signIn(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel("E-mail").fill(email);
  await page.getByLabel("Wachtwoord", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Inloggen", exact: true }).click();
}

function storedToken(page: Page): Promise<string | null> {
  return page.evaluate(() => localStorage.getItem("tarvel_session_token"));
}

describe("sign-in screen", () => {
  it("registers a new account and shows the welcome, then the application", async () => {
    const app = await openApp("/", { localStorage: WELCOMED });
    const email = newAddress();
    await fillRegistration(app.page, email, PASSWORD);
    await app.page.getByRole("button", { name: "Account aanmaken" }).click();

    await app.page.getByText("Welkom, Anne de Vries").waitFor();
    await app.page.getByText("Tarvel start op…").waitFor();
    await saveScreenshot(app.page, "session-welcome");
    await app.page.getByText(email).waitFor();
    await expect(storedToken(app.page)).resolves.toMatch(/.+/);
    // Answers such as the first session check's 401 are logged by Chromium as failed loads;
    // what must not happen is a script error.
    expect(app.errors.filter((e) => !e.startsWith("Failed to load resource"))).toEqual([]);
  });

  it("shows the service's message for a wrong password and keeps the fields", async () => {
    const email = await existingAccount();
    const app = await openApp("/");
    await signIn(app.page, email, "niet-het-wachtwoord");

    await app.page.getByRole("alert").getByText("Onjuist e-mailadres of wachtwoord.").waitFor();
    await expect(app.page.getByLabel("E-mail").inputValue()).resolves.toBe(email);
    await expect(app.page.getByLabel("Wachtwoord", { exact: true }).inputValue()).resolves.toBe(
      "niet-het-wachtwoord",
    );
    await expect(storedToken(app.page)).resolves.toBeNull();
  });

  it("refuses a 7-character password before sending anything", async () => {
    const app = await openApp("/");
    await fillRegistration(app.page, newAddress(), "1234567");
    await app.page.getByRole("button", { name: "Account aanmaken" }).click();

    await app.page.getByText("Een wachtwoord moet minimaal 8 tekens zijn.").waitFor();
    expect(requestsTo(app, "/api/users/register")).toEqual([]);
  });

  it("registers only after consent, opens the terms outside, shows both passwords together and keeps the eye out of the Tab order", async () => {
    const app = await openApp("/?signup=1");
    const { page } = app;
    const submit = page.getByRole("button", { name: "Account aanmaken" });
    const password = page.getByLabel("Wachtwoord", { exact: true });
    const confirm = page.getByLabel("Herhaal wachtwoord");
    await expect(submit.isDisabled()).resolves.toBe(true);

    await password.fill(PASSWORD);
    await page.keyboard.press("Tab");
    await expect(confirm.evaluate((el) => el === document.activeElement)).resolves.toBe(true);
    await page.getByRole("button", { name: "Toon wachtwoord" }).click();
    await expect(password.getAttribute("type")).resolves.toBe("text");
    await expect(confirm.getAttribute("type")).resolves.toBe("text");
    await page.getByRole("button", { name: "Verberg wachtwoord" }).waitFor();

    const opened = app.context.waitForEvent("page");
    await page.getByRole("link", { name: "algemene voorwaarden" }).click();
    expect(new URL((await opened).url()).pathname).toBe("/voorwaarden");
    expect(new URL(page.url()).search).toBe("?signup=1");

    await page.getByRole("checkbox").check();
    await expect(submit.isEnabled()).resolves.toBe(true);
  });

  it("signs in with an existing account and signs out to the sign-in screen", async () => {
    const email = await existingAccount();
    const app = await openApp("/", { localStorage: WELCOMED });
    await signIn(app.page, email, PASSWORD);
    await app.page.getByText("Welkom, Eva").waitFor();
    await app.page.getByRole("button", { name: "Uitloggen" }).click();

    await app.page.getByText("Welkom terug.").waitFor();
    await expect(storedToken(app.page)).resolves.toBeNull();
    await app.page.reload();
    await app.page.getByRole("button", { name: "Inloggen", exact: true }).waitFor();
  });

  it("signs in with a one-time link and keeps the rest of the address", async () => {
    const email = await existingAccount();
    const binary = defaultServiceBinary(resolve(dirname(fileURLToPath(import.meta.url)), ".."));
    const { stdout } = await promisify(execFile)(binary, [
      "issue-login-token",
      "--email",
      email,
      "--data-dir",
      inject("serviceDataDir"),
    ]);
    const app = await openApp(`/?lt=${encodeURIComponent(stdout.trim())}&view=trash#top`, {
      localStorage: WELCOMED,
    });

    await app.page.getByText(email).waitFor();
    const address = new URL(app.page.url());
    expect(`${address.pathname}${address.search}${address.hash}`).toBe("/?view=trash#top");
  });

  it("switches its texts with the language toggle and keeps the choice", async () => {
    const app = await openApp("/");
    const toggle = app.page.getByRole("group", { name: "Language" });
    await toggle.getByRole("button", { name: "EN" }).click();

    await app.page.getByText("Welcome back.").waitFor();
    await app.page.getByRole("button", { name: "Log in", exact: true }).waitFor();
    await expect(app.page.locator("html").getAttribute("lang")).resolves.toBe("en");
    await app.page.reload();
    await app.page.getByRole("button", { name: "Try the demo" }).waitFor();
    await toggle.getByRole("button", { name: "NL" }).click();
    await app.page.getByText("Welkom terug.").waitFor();
  });
});

/** The guest got past the session gate: neither the loading text nor the sign-in form is left. */
async function pastTheGate(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const text = document.body.innerText;
    return text.trim() !== "" && !text.includes("Sessie laden…") && !text.includes("Welkom terug.");
  });
  await expect(page.getByRole("button", { name: "Demo bekijken" }).count()).resolves.toBe(0);
}

describe("demo", () => {
  it("lets a guest in through the demo button", async () => {
    const app = await openApp("/");
    await app.page.getByRole("button", { name: "Demo bekijken" }).click();
    await pastTheGate(app.page);
    await expect(storedToken(app.page)).resolves.toBeNull();
  });

  it("goes straight to the demo with ?demo=1", async () => {
    const app = await openApp("/?demo=1");
    await pastTheGate(app.page);
  });

  it("says plainly when the service cannot be reached and points at the demo", async () => {
    const app = await openApp("/", {
      prepare: (page) => page.route("**/api/**", (route) => route.abort("connectionrefused")),
    });
    await app.page.getByText("De Tarvel-dienst is nu niet bereikbaar.", { exact: false }).waitFor();
    await saveScreenshot(app.page, "session-unreachable");
    await app.page.getByRole("button", { name: "Demo bekijken" }).click();
    await pastTheGate(app.page);
  });
});

describe("browser sign-in for the desktop program", () => {
  it.each([
    ["signing in", "login"],
    ["registering", "register"],
  ] as const)("hands a one-time code back with the state after %s", async (_case, mode) => {
    const email = mode === "login" ? await existingAccount() : newAddress();
    const app = await openApp("/desktop-login?state=st4te");
    const { page } = app;
    await page.getByText("Log in om de desktop-app te koppelen.").waitFor();
    if (mode === "register") {
      await page.getByRole("button", { name: "Geen account? Registreer" }).click();
      await page.getByText("Maak een account aan voor de desktop-app.").waitFor();
      await page.getByLabel("Naam").fill("Bram");
    }
    await page.getByLabel("E-mail").fill(email);
    await page.getByLabel("Wachtwoord").fill(PASSWORD);
    const handBack = page.waitForRequest((request) => request.url().startsWith("tarvel://"));
    await page
      .getByRole("button", { name: mode === "login" ? "Inloggen" : "Account aanmaken" })
      .click();

    const address = new URL((await handBack).url());
    expect(`${address.protocol}//${address.host}`).toBe("tarvel://auth");
    expect(address.searchParams.get("state")).toBe("st4te");
    const code = address.searchParams.get("token") ?? "";
    // The browser keeps no session: the address carries a code the program trades once.
    await expect(storedToken(page)).resolves.toBeNull();
    const exchange = () =>
      fetch(`${serviceUrl()}/api/users/login-token`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ token: code, state: "st4te" }),
      });
    const first = (await (await exchange()).json()) as { token: string };
    expect(first.token).not.toBe(code);
    const me = await fetch(`${serviceUrl()}/api/users/me`, {
      headers: { Authorization: `Bearer ${first.token}` },
    });
    expect(((await me.json()) as { user: { email: string } }).user.email).toBe(email);
    expect((await exchange()).status).toBe(401);

    await page.getByText("Inloggen gelukt — je kunt terug naar de Tarvel-app.").waitFor();
    const again = page.waitForRequest((request) => request.url().startsWith("tarvel://"));
    await page.getByRole("button", { name: "Open de Tarvel-app" }).click();
    expect((await again).url()).toBe(address.href);
  });

  it("shows the service's message on a failed sign-in", async () => {
    const app = await openApp("/desktop-login?state=x");
    await app.page.getByLabel("E-mail").fill(newAddress());
    await app.page.getByLabel("Wachtwoord").fill("iets");
    await app.page.getByRole("button", { name: "Inloggen" }).click();
    await app.page.getByText("Onjuist e-mailadres of wachtwoord.").waitFor();
    expect(app.requests.some((r) => r.url().startsWith("tarvel:"))).toBe(false);
  });
});
