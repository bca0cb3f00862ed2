// What this installation keeps between runs, in Chromium against the local service: the stored
// appearance before the first screen, the offline worker, and whose data is kept.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { openApp, saveScreenshot, serviceUrl } from "./harness";

const PASSWORD = "lang-genoeg-1";

const settings = (appearance: Record<string, unknown>) =>
  JSON.stringify({ state: { appearance }, version: 17 });

const rootState = (page: Page) =>
  page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    density: document.documentElement.dataset.density,
    background: getComputedStyle(document.body).backgroundColor,
  }));

describe("appearance at start", () => {
  it.each([
    { theme: "light", system: "dark", background: "rgb(244, 247, 247)" },
    { theme: "dark", system: "light", background: "rgb(11, 19, 21)" },
  ] as const)(
    "draws the sign-in screen $theme while the system prefers $system",
    async ({ theme, system, background }) => {
      const app = await openApp("/", {
        colorScheme: system,
        localStorage: { "tarvel-settings": settings({ theme, density: "compact" }) },
        waitForEngine: false,
      });
      // Before the engine has loaded: the stored choice is on the page already.
      await app.page.waitForFunction(() => document.documentElement.dataset.theme !== undefined);
      await expect(rootState(app.page)).resolves.toEqual({ theme, density: "compact", background });

      await app.page.getByText("Welkom terug.").waitFor();
      await saveScreenshot(app.page, `appearance-signin-${theme}`);
      expect(app.errors.filter((e) => !e.includes("status of 401"))).toEqual([]);
    },
  );
});

describe("a stored settings record with malformed fields", () => {
  it("starts with those fields' defaults instead of a blank window", async () => {
    const app = await openApp("/", {
      colorScheme: "dark",
      localStorage: {
        "tarvel-settings": settings({ theme: 3, density: { size: 1 }, accentColor: "#22d3ee" }),
      },
    });
    await app.page.getByText("Welkom terug.").waitFor();
    await expect(rootState(app.page)).resolves.toMatchObject({
      theme: "dark",
      density: "comfortable",
    });
    // The readable field of the same record is kept.
    await expect(
      app.page.evaluate(() => document.documentElement.style.getPropertyValue("--accent").trim()),
    ).resolves.toBe("#22d3ee");
    expect(app.errors.filter((e) => !e.includes("status of 401"))).toEqual([]);
  });
});

describe("offline worker", () => {
  it("is served as JavaScript, registers, and controls the page after a reload", async () => {
    const served = await fetch(`${serviceUrl()}/sw.js`);
    expect(served.status).toBe(200);
    expect(served.headers.get("content-type")).toMatch(/^text\/javascript/);

    const { page } = await openApp("/");
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await expect(
      page.evaluate(() => navigator.serviceWorker.controller?.scriptURL),
    ).resolves.toMatch(/\/sw\.js$/);

    // Only the shell and the build's hashed files are kept, never an address with a query (a
    // one-time sign-in code) or a download.
    await page.goto(`${serviceUrl()}/?lt=e2e-code`);
    await page.waitForSelector('html[data-engine="ready"]');
    await page.evaluate(() => fetch("/downloads/latest.json").catch(() => undefined));
    const kept = await page.evaluate(async () => {
      const urls: string[] = [];
      for (const name of await caches.keys())
        for (const request of await (await caches.open(name)).keys()) urls.push(request.url);
      return urls.map((u) => new URL(u).pathname + new URL(u).search);
    });
    expect(kept).toContain("/");
    expect(kept.some((u) => /^\/assets\/index-[\w-]+\.js$/.test(u))).toBe(true);
    expect(kept.filter((u) => u !== "/" && !u.startsWith("/assets/"))).toEqual([]);
    expect(kept.filter((u) => u.includes("?"))).toEqual([]);
  });
});

describe("without a local object database", () => {
  it("starts as usual", async () => {
    const app = await openApp("/", {
      prepare: (page) =>
        page.addInitScript(() => {
          Object.defineProperty(window, "indexedDB", { value: undefined });
        }),
    });
    await app.page.getByText("Welkom terug.").waitFor();
    expect(app.errors.filter((e) => !e.includes("status of 401"))).toEqual([]);
  });
});

let counter = 0;

async function newAccount(displayName: string): Promise<string> {
  counter += 1;
  const email = `e2e-owner-${Date.now()}-${counter}@voorbeeld.nl`;
  const response = await fetch(`${serviceUrl()}/api/users/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: PASSWORD, displayName }),
  });
  expect(response.status).toBe(201);
  return email;
}

async function signIn(page: Page, email: string): Promise<void> {
  await page.getByLabel("E-mail").fill(email);
  await page.getByLabel("Wachtwoord", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: "Inloggen", exact: true }).click();
  await page.waitForFunction(() => localStorage.getItem("tarvel-data-owner") !== null);
}

describe("per-user data", () => {
  it("keeps a user's drafts over a restart and clears them when someone else signs in", async () => {
    const [anna, bob] = [await newAccount("Anna"), await newAccount("Bob")];
    const app = await openApp("/", { localStorage: { tarvel_welcomed: "1" } });
    const { page } = app;
    const drafts = () => page.evaluate(() => localStorage.getItem("tarvel-drafts-v1"));
    const owner = () => page.evaluate(() => localStorage.getItem("tarvel-data-owner"));

    await signIn(page, anna);
    const annasOwner = await owner();
    await page.evaluate(() => localStorage.setItem("tarvel-drafts-v1", '[{"id":"draft-anna"}]'));
    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await expect(drafts()).resolves.toContain("draft-anna");

    // Signing out keeps Anna's data for her return; Bob gets a clean start.
    await page.getByRole("button", { name: "Uitloggen" }).click();
    await expect(drafts()).resolves.toContain("draft-anna");
    await signIn(page, bob);
    await expect.poll(owner).not.toBe(annasOwner);
    // Nothing of Anna's: no list at all, or an empty one written at Bob's start.
    expect(JSON.parse((await drafts()) ?? "[]")).toEqual([]);
  });
});
