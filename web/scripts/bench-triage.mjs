// How quickly an archived row leaves the list: key E on the selected thread of the demo inbox in
// Chromium, timed with performance marks from the key to the row's removal from the page and to
// the next frame after it. Medians and 95th percentiles over 20 presses.
// Usage: node scripts/bench-triage.mjs [web root]   (default dist/; needs the built local service)

import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { quantile, startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";

const PRESSES = 20;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));

// In the page: press E on the selected row; resolves with the two measures in ms.
/* global document, window, CSS, KeyboardEvent, MutationObserver, requestAnimationFrame */
function pressArchive() {
  return new Promise((done, failed) => {
    const row = document.querySelector('.list-row__button[aria-current="true"]')?.closest("li");
    if (!row) {
      failed(new Error("no selected row"));
      return;
    }
    const selector = `li[data-thread-id="${CSS.escape(row.dataset.threadId)}"]`;
    const observer = new MutationObserver(() => {
      if (document.querySelector(selector)) return;
      observer.disconnect();
      performance.mark("triage:row-gone");
      requestAnimationFrame(() =>
        setTimeout(() => {
          performance.mark("triage:frame");
          const gone = performance.measure("gone", "triage:key", "triage:row-gone").duration;
          const frame = performance.measure("frame", "triage:key", "triage:frame").duration;
          performance.clearMarks();
          performance.clearMeasures();
          done({ gone, frame });
        }, 0),
      );
    });
    observer.observe(document.body, { childList: true, subtree: true });
    performance.mark("triage:key");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "e", bubbles: true }));
  });
}

const service = await startService(webRoot);
try {
  const browser = await launchChromium();
  try {
    const page = await (await browser.newContext()).newPage();
    page.setDefaultTimeout(120_000);
    await page.goto(`${service.url}/?demo=1`);
    const rows = page.locator(".list-row__button");
    await rows.first().click();
    await page.waitForSelector('.list-row__button[aria-current="true"]');
    const gone = [];
    const frame = [];
    for (let i = 0; i < PRESSES; i += 1) {
      const measured = await page.evaluate(pressArchive);
      gone.push(measured.gone);
      frame.push(measured.frame);
      // Lets the background call and its notice finish, as between a user's presses.
      await page.waitForTimeout(50);
    }
    const line = (name, values) =>
      `${name}: p50 ${quantile(values, 0.5).toFixed(1)} ms, p95 ${quantile(values, 0.95).toFixed(1)} ms`;
    console.log(line("archive key to row removed", gone));
    console.log(line("archive key to next frame", frame));
    console.log(`(demo inbox, ${PRESSES} presses of E; aim: row gone within 16 ms)`);
  } finally {
    await browser.close();
  }
} finally {
  service.stop();
}
