// What an end-to-end test needs: a page of the interface in a fresh browser context, the
// requests it sent, and screenshots under test-results/. Contexts close after each test.
//
//   import { openApp, saveScreenshot } from "./harness";
//   it("shows the start screen", async () => {
//     const app = await openApp("/");
//     await expect(app.page.title()).resolves.toBe("Tarvel");
//   });

import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import {
  type Browser,
  type BrowserContext,
  type BrowserContextOptions,
  chromium,
  type Page,
  type Request,
} from "playwright-core";
import { afterAll, afterEach, inject } from "vitest";

const resultsDir = resolve(dirname(fileURLToPath(import.meta.url)), "..", "test-results");

let browser: Browser | null = null;
const openContexts: BrowserContext[] = [];

afterEach(async () => {
  await Promise.all(openContexts.splice(0).map((context) => context.close()));
});

afterAll(async () => {
  await browser?.close();
  browser = null;
});

export function serviceUrl(): string {
  return inject("serviceUrl");
}

async function connectedBrowser(): Promise<Browser> {
  browser ??= await chromium.connect(inject("browserEndpoint"));
  return browser;
}

export interface AppPage {
  page: Page;
  context: BrowserContext;
  /** Every request the page sent, in order. */
  requests: Request[];
  /** Console errors and uncaught exceptions of the page. */
  errors: string[];
}

export interface OpenAppOptions extends BrowserContextOptions {
  /** Local storage entries written before the interface's own scripts run. */
  localStorage?: Record<string, string>;
  /** Wait for the engine to report ready (default true). */
  waitForEngine?: boolean;
  /** Runs before the page is opened, for example to add routes with `page.route`. */
  prepare?: (page: Page) => Promise<unknown>;
}

/** Opens `path` of the interface in a fresh context (empty storage, no cookies). */
export async function openApp(path = "/", options: OpenAppOptions = {}): Promise<AppPage> {
  const { localStorage, waitForEngine = true, prepare, ...contextOptions } = options;
  const context = await (
    await connectedBrowser()
  ).newContext({
    baseURL: serviceUrl(),
    ...contextOptions,
  });
  openContexts.push(context);
  if (localStorage) {
    await context.addInitScript((entries: Record<string, string>) => {
      for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
    }, localStorage);
  }
  const page = await context.newPage();
  const requests: Request[] = [];
  const errors: string[] = [];
  page.on("request", (request) => requests.push(request));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));

  await prepare?.(page);
  await page.goto(path);
  if (waitForEngine) await page.waitForSelector('html[data-engine="ready"]');
  return { page, context, requests, errors };
}

/**
 * The page's errors without the policy's own reports: Chromium reports every style attribute and
 * image address met while mail or a signature is parsed in an inert document, and every handler
 * the policy refuses — that is the policy at work, not a fault.
 */
const POLICY_REPORT =
  /^(Applying inline style violates|Executing inline event handler violates|Loading the image 'cid:[^']*' violates)/;

export function realErrors(errors: readonly string[]): string[] {
  return errors.filter((e) => !POLICY_REPORT.test(e));
}

/** The requests of `app` whose path (without the query) is `path`. */
export function requestsTo(app: AppPage, path: string): Request[] {
  return app.requests.filter((request) => new URL(request.url()).pathname === path);
}

export async function saveScreenshot(page: Page, name: string): Promise<string> {
  mkdirSync(resultsDir, { recursive: true });
  const file = join(resultsDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
