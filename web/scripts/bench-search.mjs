// The engine's search in Chromium through the WebAssembly build, beside MiniSearch on the same
// synthetic mailbox in the same page: index build time, query p50/p95 (each call as the interface
// makes it: JSON in, JSON out) and memory. Usage: node scripts/bench-search.mjs [messages]
/* global window */

import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { CHROMIUM_FLAGS, CHROMIUM_PATH } from "./chromium.mjs";

const MESSAGES = Number(process.argv[2] ?? 50_000);
const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");

const PAGE = `<!doctype html><meta charset="utf-8"><script type="module">
import createTarvelEngine from "/engine/tarvel-engine.mjs";
import MiniSearch from "/minisearch.js";
import { corpus, queries } from "/corpus.mjs";

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const heap = () => { globalThis.gc?.(); return performance.memory?.usedJSHeapSize ?? 0; };

window.runBench = async (n) => {
  const m = await createTarvelEngine({ locateFile: () => "/engine/tarvel-engine.wasm" });
  const str = (text) => { const size = m.lengthBytesUTF8(text) + 1; const p = m._malloc(size); m.stringToUTF8(text, p, size); return p; };
  const call = (name, args) => {
    const np = str(name), ap = str(JSON.stringify(args));
    const rp = m._tarvel_call(np, ap);
    const out = JSON.parse(m.UTF8ToString(rp));
    m._tarvel_free(rp); m._free(np); m._free(ap);
    if (out && out.error) throw new Error(out.error.message);
    return out;
  };
  const now = Date.parse("2026-12-15T09:00:00Z");
  const data = corpus(n, now);
  const { text, language } = queries(data.words);
  const RUNS = 7;

  // The engine, fed page by page as list queries land (100 threads with their messages).
  const wasmBefore = m.HEAPU8.length;
  let t0 = performance.now();
  for (let i = 0; i < n; i += 100) {
    call("search.indexAdd", { messages: data.messages.slice(i, i + 100), threads: data.threads.slice(i, i + 100) });
  }
  const engineBuild = performance.now() - t0;
  const stats = call("search.indexStats", {});
  const engineTimes = (list) => {
    const times = [];
    for (let r = 0; r < RUNS; r += 1) for (const query of list) {
      const s = performance.now();
      call("search.indexQuery", { query, now, limit: 200 });
      if (r > 0) times.push(performance.now() - s);
    }
    return times;
  };
  const engineText = engineTimes(text);
  const engineLanguage = engineTimes(language);
  const hits = Object.fromEntries(text.map((q) => [q, call("search.indexQuery", { query: q, now, limit: 1 }).total]));

  // MiniSearch over the same fields: subject, the participants, the body.
  const heapBefore = heap();
  t0 = performance.now();
  const mini = new MiniSearch({ fields: ["subject", "from", "body"], storeFields: [] });
  mini.addAll(data.threads.map((t, i) => ({
    id: t.id, subject: t.subject,
    from: t.participants.map((p) => p.name + " " + p.email).join(" "),
    body: data.messages[i].bodyText,
  })));
  const miniBuild = performance.now() - t0;
  const miniHeap = heap() - heapBefore;
  const miniTimes = [];
  for (let r = 0; r < RUNS; r += 1) for (const query of text) {
    const s = performance.now();
    mini.search(query, { prefix: true, combineWith: "AND" });
    if (r > 0) miniTimes.push(performance.now() - s);
  }
  const miniHits = Object.fromEntries(text.map((q) => [q, mini.search(q, { prefix: true, combineWith: "AND" }).length]));
  return {
    n, queries: text.length, languageQueries: language.length,
    engine: { build: engineBuild, p50: percentile(engineText, 50), p95: percentile(engineText, 95),
              languageP50: percentile(engineLanguage, 50), languageP95: percentile(engineLanguage, 95),
              indexBytes: stats.bytes, wasmGrowth: m.HEAPU8.length - wasmBefore, words: stats.words },
    mini: { build: miniBuild, p50: percentile(miniTimes, 50), p95: percentile(miniTimes, 95), heap: miniHeap },
    hits, miniHits,
  };
};
window.benchReady = true;
</script>`;

const FILES = {
  "/engine/tarvel-engine.mjs": [join(webDir, "generated/tarvel-engine.mjs"), "text/javascript"],
  "/engine/tarvel-engine.wasm": [join(webDir, "generated/tarvel-engine.wasm"), "application/wasm"],
  "/minisearch.js": [join(webDir, "node_modules/minisearch/dist/es/index.js"), "text/javascript"],
  "/corpus.mjs": [join(webDir, "scripts/search-corpus.mjs"), "text/javascript"],
};

const server = createServer((req, res) => {
  const file = FILES[req.url ?? ""];
  if (req.url === "/") {
    res.writeHead(200, { "content-type": "text/html" }).end(PAGE);
  } else if (file) {
    res.writeHead(200, { "content-type": file[1] }).end(readFileSync(file[0]));
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const browser = await chromium.launch({
  executablePath: CHROMIUM_PATH,
  headless: true,
  args: [...CHROMIUM_FLAGS, "--js-flags=--expose-gc", "--enable-precise-memory-info"],
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.benchReady === true);
  const r = await page.evaluate((n) => window.runBench(n), MESSAGES);
  const ms = (v) => `${v.toFixed(2)} ms`;
  const mb = (v) => `${(v / 1048576).toFixed(1)} MB`;
  console.log(
    `search in Chromium, ${r.n} messages (${r.queries} free-text queries, 6 timed runs each)`,
  );
  console.log(
    `  engine (wasm): build ${ms(r.engine.build)}, query p50 ${ms(r.engine.p50)}, p95 ${ms(r.engine.p95)}; ` +
      `index ${mb(r.engine.indexBytes)} (${r.engine.words} words), wasm memory grew ${mb(r.engine.wasmGrowth)}`,
  );
  console.log(
    `  engine, query language (${r.languageQueries} queries): p50 ${ms(r.engine.languageP50)}, p95 ${ms(r.engine.languageP95)}`,
  );
  console.log(
    `  MiniSearch:    build ${ms(r.mini.build)}, query p50 ${ms(r.mini.p50)}, p95 ${ms(r.mini.p95)}; heap ${mb(r.mini.heap)}`,
  );
  console.log(
    `  ratio MiniSearch/engine: p50 ${(r.mini.p50 / r.engine.p50).toFixed(1)}x, p95 ${(r.mini.p95 / r.engine.p95).toFixed(1)}x`,
  );
} finally {
  await browser.close();
  server.close();
}
