// How smoothly the thread list scrolls through 10 000 rows: a signed-in user's inbox in Chromium
// whose first page holds 10 000 threads (copies of the sample mailbox's threads, answered in
// place of the service's page), scrolled from top to bottom a screen at a time, one step per
// frame. Reports the time between frames (p50, p95, worst) and how many exceeded a 60 Hz frame.
// Usage: node scripts/bench-list.mjs [web root]   (default dist/; needs the built local service)

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { quantile, startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";

const ROWS = 10_000;
const FRAME_MS = 1000 / 60;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));

async function api(base, path, init = {}, token) {
  const headers = new Headers(init.headers);
  if (token) headers.set("Authorization", `Bearer ${token}`);
  if (typeof init.body === "string" && !headers.has("Content-Type")) {
    headers.set("Content-Type", "application/json");
  }
  const response = await fetch(`${base}/api${path}`, { ...init, headers, redirect: "manual" });
  if (response.status >= 400) throw new Error(`${path}: ${response.status}`);
  return response;
}

/** A user with one imported sample mailbox; its session token. */
async function signedInUser(base) {
  const email = `bench-${Date.now()}@example.nl`;
  const body = JSON.stringify({ email, password: "bench-wachtwoord", displayName: "Bench" });
  const { token } = await (await api(base, "/users/register", { method: "POST", body })).json();
  const ticket = await api(
    base,
    "/auth/gmail/start-ticket",
    { method: "POST", body: JSON.stringify({ months: 1 }) },
    token,
  );
  const page = await (await fetch(new URL((await ticket.json()).url, base))).text();
  const state = /name="state" value="([^"]+)"/.exec(page)?.[1] ?? "";
  await api(
    base,
    "/auth/gmail/start",
    {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ state }).toString(),
    },
    token,
  );
  for (let i = 0; i < 60; i += 1) {
    const { items } = await (await api(base, "/auth/connections", {}, token)).json();
    if (items.length > 0 && items.every((c) => c.initialSyncCompletedAt)) return token;
    await new Promise((done) => setTimeout(done, 1000));
  }
  throw new Error("the sample mailbox was not imported within a minute");
}

/** 10 000 threads made from the real ones, newest first, each with its own id and time. */
function manyThreads(templates) {
  const start = Date.parse("2026-12-15T10:00:00.000Z");
  return Array.from({ length: ROWS }, (_, i) => {
    const template = templates[i % templates.length];
    return {
      ...template,
      id: `${template.id}-bench-${i}`,
      lastActiveAt: new Date(start - i * 60_000).toISOString(),
    };
  });
}

// In the page: one scroll step per frame from top to bottom; the frame intervals in ms.
/* global document, window, requestAnimationFrame */
function scrollThrough() {
  return new Promise((done, failed) => {
    const scroller = document.querySelector(".thread-list__scroll");
    if (!scroller) {
      failed(new Error("no list"));
      return;
    }
    const step = scroller.clientHeight;
    const intervals = [];
    let last = null;
    const frame = (now) => {
      if (last !== null) intervals.push(now - last);
      last = now;
      if (scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1) {
        done({ intervals, height: scroller.scrollHeight });
        return;
      }
      scroller.scrollTop += step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

const service = await startService(webRoot);
try {
  const token = await signedInUser(service.url);
  const sample = await (
    await api(service.url, "/mail/threads?folder=inbox&limit=50", {}, token)
  ).json();
  const templates = Array.isArray(sample) ? sample : sample.items;
  if (!templates?.length) throw new Error("the sample inbox is empty");
  const page1 = JSON.stringify(
    Array.isArray(sample) ? manyThreads(templates) : { ...sample, items: manyThreads(templates) },
  );
  const empty = JSON.stringify(Array.isArray(sample) ? [] : { ...sample, items: [] });

  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript((value) => {
      window.localStorage.setItem("tarvel_session_token", value);
      window.localStorage.setItem("tarvel_welcomed", "1");
    }, token);
    await context.route("**/api/mail/threads?*", (route) => {
      const url = new URL(route.request().url());
      if (url.searchParams.get("folder") !== "inbox") return route.continue();
      const body = url.searchParams.has("before") ? empty : page1;
      return route.fulfill({ status: 200, contentType: "application/json", body });
    });
    const page = await context.newPage();
    page.setDefaultTimeout(120_000);
    await page.goto(`${service.url}/`);
    const last = page.locator(".thread-list__scroll li[data-thread-id]").last();
    await last.waitFor();
    const size = Number(await last.getAttribute("aria-setsize"));
    if (size < ROWS) throw new Error(`the list holds ${size} rows, not ${ROWS}`);

    await page.evaluate(scrollThrough); // once to warm up, then measured
    await page.locator(".thread-list__scroll").evaluate((element) => element.scrollTo({ top: 0 }));
    await page.waitForTimeout(200);
    const { intervals, height } = await page.evaluate(scrollThrough);
    const over = intervals.filter((ms) => ms > FRAME_MS + 1).length;
    console.log(
      `scrolling ${ROWS} rows (${intervals.length} frames, ${Math.round(height / 1000)}k px): ` +
        `frame p50 ${quantile(intervals, 0.5).toFixed(1)} ms, p95 ${quantile(intervals, 0.95).toFixed(1)} ms, ` +
        `worst ${Math.max(...intervals).toFixed(1)} ms`,
    );
    console.log(`frames over 16.7 ms: ${over} of ${intervals.length} (aim: none)`);
  } finally {
    await browser.close();
  }
} finally {
  service.stop();
}
