// How quickly a PDF attachment's card shows page 1: a signed-in user opens a sent mail with a
// one-page PDF in Chromium; timed from the card appearing to its thumbnail drawn (pdf.js loaded,
// file fetched, page rendered), each time in a fresh page. Median and worst over 5 runs.
// Usage: node scripts/bench-attachments.mjs [web root]   (default dist/; needs the built local service)

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { benchUserWithSentMail, quantile, startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";
import { onePagePdf } from "./pdf-fixture.mjs";

const RUNS = 5;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));

/** A user whose Sent holds one mail carrying the PDF. */
async function userWithPdfMail(base) {
  const subject = "Factuur met PDF";
  const token = await benchUserWithSentMail(base, {
    subject,
    bodyHtml: "<p>Zie bijlage.</p>",
    bodyText: "Zie bijlage.",
    attachments: [
      {
        filename: "Factuur-2024-17.pdf",
        mimeType: "application/pdf",
        contentBase64: onePagePdf("Factuur").toString("base64"),
      },
    ],
  });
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
