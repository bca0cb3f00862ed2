// How quickly a PDF attachment's card shows page 1: a signed-in user opens a sent mail with a
// one-page PDF in Chromium; timed from the card appearing to its thumbnail drawn (pdf.js loaded,
// file fetched, page rendered), each time in a fresh page. Median and worst over 5 runs.
// Usage: node scripts/bench-attachments.mjs [web root]   (default dist/; needs the built local service)

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { quantile, startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";
import { onePagePdf } from "./pdf-fixture.mjs";

const RUNS = 5;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));

/** A user with a connected (empty) sample mailbox and one sent mail carrying the PDF. */
async function userWithPdfMail(base) {
  const api = (path, init = {}, token) =>
    fetch(`${base}/api${path}`, {
      ...init,
      redirect: "manual",
      headers: {
        ...(typeof init.body === "string" && !init.form
          ? { "Content-Type": "application/json" }
          : {}),
        ...(init.form ? { "Content-Type": "application/x-www-form-urlencoded" } : {}),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
      },
    });
  const email = `bench-${Date.now()}@example.nl`;
  const registered = await api("/users/register", {
    method: "POST",
    body: JSON.stringify({ email, password: "geheim-wachtwoord", displayName: "Bench" }),
  });
  const { token } = await registered.json();
  const ticket = await api(
    "/auth/gmail/start-ticket",
    { method: "POST", body: JSON.stringify({ months: 0 }) },
    token,
  );
  const page = await (await fetch(new URL((await ticket.json()).url, base))).text();
  const state = /name="state" value="([^"]+)"/.exec(page)?.[1] ?? "";
  await api(
    "/auth/gmail/start",
    { method: "POST", form: true, body: new URLSearchParams({ state }).toString() },
    token,
  );
  const { items } = await (await api("/auth/connections", {}, token)).json();
  const connectionId = items[0].id;
  for (let i = 0; i < 120; i += 1) {
    const list = await (await api("/auth/connections", {}, token)).json();
    if (list.items.every((item) => item.initialSyncCompletedAt)) break;
    await new Promise((done) => setTimeout(done, 500));
  }
  const subject = "Factuur met PDF";
  const sent = await api(
    `/mail/send?provider=gmail&connectionId=${connectionId}`,
    {
      method: "POST",
      body: JSON.stringify({
        to: [{ email: "ontvanger@example.nl" }],
        cc: [],
        bcc: [],
        subject,
        bodyHtml: "<p>Zie bijlage.</p>",
        bodyText: "Zie bijlage.",
        mode: "now",
        scheduledAt: null,
        attachments: [
          {
            filename: "Factuur-2024-17.pdf",
            mimeType: "application/pdf",
            contentBase64: onePagePdf("Factuur").toString("base64"),
          },
        ],
      }),
    },
    token,
  );
  if (!sent.ok) throw new Error(`sending failed: ${sent.status} ${await sent.text()}`);
  return { token, subject };
}

// In the page: from the card's appearance to its thumbnail image decoded, in ms.
/* global document, MutationObserver */
function timeThumbnail() {
  return new Promise((done) => {
    let cardAt = null;
    const check = () => {
      const card = document.querySelector('.attachment-card[data-kind="pdf"]');
      if (card && cardAt === null) cardAt = performance.now();
      const img = card?.querySelector('[data-state="image"] img');
      if (img && img.complete && img.naturalWidth > 0) {
        observer.disconnect();
        done(performance.now() - cardAt);
        return true;
      }
      if (img) img.addEventListener("load", check, { once: true });
      return false;
    };
    const observer = new MutationObserver(check);
    if (!check()) observer.observe(document.body, { childList: true, subtree: true });
  });
}

const service = await startService(webRoot, ["--password-hash", "fast"]);
try {
  const { token, subject } = await userWithPdfMail(service.url);
  const browser = await launchChromium();
  try {
    const times = [];
    for (let i = 0; i < RUNS; i += 1) {
      const context = await browser.newContext();
      await context.addInitScript((value) => {
        localStorage.setItem("tarvel_session_token", value);
        localStorage.setItem("tarvel_welcomed", "1");
      }, token);
      const page = await context.newPage();
      page.setDefaultTimeout(120_000);
      await page.goto(`${service.url}/?view=sent`);
      const row = page.locator(".list-row__button", { hasText: subject });
      await row.click();
      times.push(await page.evaluate(timeThumbnail));
      await context.close();
    }
    console.log(
      `card shown to PDF thumbnail drawn: p50 ${quantile(times, 0.5).toFixed(0)} ms, ` +
        `max ${Math.max(...times).toFixed(0)} ms`,
    );
    console.log(`(one-page PDF, cold page each run, ${RUNS} runs)`);
  } finally {
    await browser.close();
  }
} finally {
  service.stop();
}
