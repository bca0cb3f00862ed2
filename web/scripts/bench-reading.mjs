// How quickly a 500 KB newsletter is shown: a signed-in user opens it in Chromium; timed are the
// interface's own rendering pass (tracker stripping, sanitising, links) and the click to the
// frame's first paint, beside DOMPurify alone on the same HTML in the same page. Median and worst
// over 5 runs, each in a fresh page.
// Usage: node scripts/bench-reading.mjs [web root]   (default dist/; needs the built local service)

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { benchUserWithSentMail, quantile, startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";

const RUNS = 5;
const TARGET_BYTES = 500 * 1024;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));
const purifySource = readFileSync(
  createRequire(import.meta.url).resolve("dompurify/dist/purify.min.js"),
  "utf8",
);

/** A newsletter as they come: nested tables, inline styles, images, tagged links, pixels. */
function newsletter() {
  let html =
    "<html><head><style>.kop{font:700 22px Georgia}td{padding:8px}</style></head>" +
    '<body style="margin:0;background:#f4f4f4"><table width="100%" cellpadding="0">';
  for (let i = 0; html.length < TARGET_BYTES; i += 1) {
    html +=
      `<tr><td style="background:#ffffff;border-bottom:1px solid #eeeeee">` +
      `<table width="600" align="center"><tr><td width="200">` +
      `<img src="https://cdn.example.com/img/artikel-${i}.jpg" width="200" height="120" alt="">` +
      `</td><td><p class="kop">Artikel ${i}: nieuws van de week</p>` +
      `<p style="font-size:15px;line-height:1.5;color:#333333">Lees hier het hele verhaal over ` +
      `de ontwikkelingen van deze week, met achtergronden en meningen van experts.</p>` +
      `<a href="https://www.example.com/nieuws/${i}?utm_source=nieuwsbrief&amp;utm_medium=mail"` +
      ` style="color:#0a66c2">Lees meer</a> · <a href="https://click.mailer.example/c?u=${i}">` +
      `Deel</a></td></tr></table>` +
      `<img src="https://track.example.net/open.gif?u=${i}" width="1" height="1" alt="">` +
      `</td></tr>`;
  }
  return `${html}</table><p><a href="https://www.example.com/afmelden">Afmelden</a></p></body></html>`;
}

/** A user whose Sent holds the newsletter. */
async function userWithNewsletter(base, html) {
  const subject = "De grote nieuwsbrief";
  const token = await benchUserWithSentMail(base, {
    subject,
    bodyHtml: html,
    bodyText: "De nieuwsbrief van deze week.",
    to: "lezer@example.nl",
  });
  return { token, subject };
}

// In the page: from the click on the row to the frame holding the mail and a frame drawn after
// it, in ms. The mail is mounted inside the frame's own document, so this looks every frame.
/* global document, requestAnimationFrame */
function timeFirstPaint() {
  return new Promise((done) => {
    document.addEventListener(
      "click",
      () => {
        const start = performance.now();
        const look = () => {
          const frame = document.querySelector("iframe.message-frame");
          const mail = frame?.contentDocument?.querySelector(".tarvel-mail");
          if (mail && mail.childElementCount > 0) {
            requestAnimationFrame(() => done(performance.now() - start));
          } else {
            requestAnimationFrame(look);
          }
        };
        look();
      },
      { capture: true, once: true },
    );
  });
}

// In the page: DOMPurify's own pass over the same HTML, with the settings the interface gives it.
/* global DOMPurify */
function timePurify(html) {
  const start = performance.now();
  DOMPurify.sanitize(html, {
    RETURN_DOM: true,
    FORCE_BODY: true,
    FORBID_TAGS: ["iframe", "frame", "frameset", "object", "embed", "applet", "base", "meta"],
    ALLOW_DATA_ATTR: false,
  });
  return performance.now() - start;
}

const html = newsletter();
const service = await startService(webRoot, ["--password-hash", "fast"]);
try {
  const { token, subject } = await userWithNewsletter(service.url, html);
  const browser = await launchChromium();
  try {
    const shown = [];
    const ours = [];
    const purify = [];
    for (let i = 0; i < RUNS; i += 1) {
      // DOMPurify alone is added to the page as a script of its own, which the CSP would refuse.
      const context = await browser.newContext({ bypassCSP: true });
      await context.addInitScript((value) => {
        localStorage.setItem("tarvel_session_token", value);
        localStorage.setItem("tarvel_welcomed", "1");
      }, token);
      const page = await context.newPage();
      page.setDefaultTimeout(120_000);
      await page.goto(`${service.url}/?view=sent`);
      const row = page.locator(".list-row__button", { hasText: subject });
      await row.waitFor();
      const painted = page.evaluate(timeFirstPaint);
      await page.waitForTimeout(50);
      await row.click();
      shown.push(await painted);
      ours.push(
        await page.evaluate(() =>
          Math.min(
            ...performance.getEntriesByName("tarvel:mail-render").map((entry) => entry.duration),
          ),
        ),
      );
      await page.addScriptTag({ content: purifySource });
      purify.push(await page.evaluate(timePurify, html));
      await context.close();
    }
    const figure = (values) =>
      `p50 ${quantile(values, 0.5).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms`;
    console.log(`DOMPurify alone:                    ${figure(purify)}`);
    console.log(`interface rendering pass:           ${figure(ours)}`);
    console.log(`click to the frame's first paint:   ${figure(shown)}`);
    console.log(
      `(newsletter of ${(html.length / 1024).toFixed(0)} KB, cold page each run, ${RUNS} runs)`,
    );
  } finally {
    await browser.close();
  }
} finally {
  service.stop();
}
