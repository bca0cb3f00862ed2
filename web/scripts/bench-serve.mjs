// How fast the web deployment starts: the time to serve the engine file over loopback and the time
// until the first screen shows in Chromium (a cold context each run), medians of five runs.
// Usage: node scripts/bench-serve.mjs [web root]   (default dist/; needs the built local service)

import { readdirSync } from "node:fs";
import { request } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { startService } from "./bench-service.mjs";
import { launchChromium } from "./chromium.mjs";

const RUNS = 5;
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const webRoot = resolve(process.argv[2] ?? join(webDir, "dist"));
// What Chromium sends for its own requests.
const BROWSER_ACCEPT_ENCODING = "gzip, deflate, br, zstd";

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// One GET on a fresh connection, read to the end; milliseconds and what came over the wire.
function timedGet(url) {
  return new Promise((done, failed) => {
    const start = performance.now();
    const req = request(url, {
      headers: { "Accept-Encoding": BROWSER_ACCEPT_ENCODING },
      agent: false,
    });
    req.on("response", (res) => {
      let bytes = 0;
      res.on("data", (chunk) => (bytes += chunk.length));
      res.on("end", () =>
        done({
          ms: performance.now() - start,
          bytes,
          status: res.statusCode,
          encoding: res.headers["content-encoding"] ?? "identity",
        }),
      );
    });
    req.on("error", failed);
    req.end();
  });
}

function engineFile() {
  const name = readdirSync(join(webRoot, "assets")).find(
    (file) => file.startsWith("tarvel-engine") && /\.(js|wasm)$/.test(file),
  );
  if (!name) throw new Error(`no engine file under ${webRoot}/assets`);
  return `/assets/${name}`;
}

async function firstScreen(browser, url) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    // A busy machine may take long; a figure is still wanted.
    page.setDefaultTimeout(120_000);
    const start = performance.now();
    await page.goto(url, { waitUntil: "commit" });
    await page.getByText("Welkom terug.").waitFor();
    return performance.now() - start;
  } finally {
    await context.close();
  }
}

const service = await startService(webRoot, ["--password-hash", "fast"]);
try {
  const path = engineFile();
  const serves = [];
  for (let i = 0; i < RUNS; i += 1) serves.push(await timedGet(service.url + path));
  const last = serves.at(-1);
  if (last.status !== 200) throw new Error(`${path} answered ${last.status}`);
  console.log(
    `engine file ${path}: ${median(serves.map((s) => s.ms)).toFixed(1)} ms ` +
      `(${(last.bytes / 1024).toFixed(1)} KiB ${last.encoding}; median of ${RUNS})`,
  );

  const browser = await launchChromium();
  try {
    await firstScreen(browser, service.url); // starts the browser's own processes
    const runs = [];
    for (let i = 0; i < RUNS; i += 1) runs.push(await firstScreen(browser, service.url));
    console.log(
      `first screen in Chromium: ${median(runs).toFixed(0)} ms ` +
        `(cold context, median of ${RUNS}: ${runs.map((ms) => ms.toFixed(0)).join(", ")})`,
    );
  } finally {
    await browser.close();
  }
} finally {
  service.stop();
}
