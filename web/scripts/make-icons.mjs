// Draws the icons and logos under public/ from the SVG below, rendered by Chromium.
// Run with `npm run icons` after changing the mark; the PNG and ICO files are committed.

import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { launchChromium } from "./chromium.mjs";

const publicDir = join(dirname(fileURLToPath(import.meta.url)), "..", "public");
const require = createRequire(import.meta.url);

const TEAL = "#14b8a6";
const TEAL_DEEP = "#0d9488";
const INK = "#0f1f24";

// The mark on a 100-unit square: a teal tile with a white envelope.
function markSvg(size) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 100 100">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="${TEAL}"/><stop offset="1" stop-color="${TEAL_DEEP}"/>
  </linearGradient></defs>
  <rect width="100" height="100" rx="23" fill="url(#g)"/>
  <g fill="none" stroke="#fff" stroke-width="7" stroke-linecap="round" stroke-linejoin="round">
    <rect x="21" y="29" width="58" height="42" rx="7"/>
    <path d="M23 32 L50 52 L77 32"/>
  </g>
</svg>`;
}

function fontFace() {
  const file = require.resolve("@fontsource/inter/files/inter-latin-700-normal.woff2");
  const data = readFileSync(file).toString("base64");
  return `@font-face{font-family:"Inter";font-weight:700;src:url(data:font/woff2;base64,${data}) format("woff2");}`;
}

// Mark and word mark side by side; `pad` is the transparent margin around them.
function wordMarkHtml({ height, color, pad }) {
  const mark = height;
  const gap = Math.round(height * 0.28);
  const fontSize = Math.round(height * 0.62);
  return `<div id="logo" style="display:inline-flex;align-items:center;gap:${gap}px;padding:${pad}px;">
    ${markSvg(mark)}
    <span style="font:700 ${fontSize}px Inter;letter-spacing:-0.02em;color:${color};line-height:1;">Tarvel</span>
  </div>`;
}

async function render(page, bodyHtml) {
  await page.setContent(
    `<!doctype html><html><head><style>${fontFace()}html,body{margin:0;background:transparent;}svg{display:block;}</style></head><body>${bodyHtml}</body></html>`,
  );
  await page.evaluate(() => globalThis.document.fonts.ready);
  const element = page.locator("body > *").first();
  return element.screenshot({ omitBackground: true });
}

// An ICO file that carries PNG images (read by every current browser and Windows).
function ico(pngs) {
  const header = Buffer.alloc(6 + 16 * pngs.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(pngs.length, 4);
  let offset = header.length;
  pngs.forEach(({ size, data }, i) => {
    const entry = 6 + 16 * i;
    header.writeUInt8(size >= 256 ? 0 : size, entry);
    header.writeUInt8(size >= 256 ? 0 : size, entry + 1);
    header.writeUInt16LE(1, entry + 4);
    header.writeUInt16LE(32, entry + 6);
    header.writeUInt32LE(data.length, entry + 8);
    header.writeUInt32LE(offset, entry + 12);
    offset += data.length;
  });
  return Buffer.concat([header, ...pngs.map((p) => p.data)]);
}

const browser = await launchChromium();
try {
  const page = await browser.newPage({ deviceScaleFactor: 1 });
  const save = (name, data) => {
    writeFileSync(join(publicDir, name), data);
    console.log(`${name}  ${data.length} bytes`);
  };
  const mark = (size, pad = 0) =>
    render(
      page,
      `<div style="display:inline-block;padding:${pad}px">${markSvg(size - 2 * pad)}</div>`,
    );

  const favicons = [];
  for (const size of [16, 32, 48]) {
    const data = await mark(size);
    favicons.push({ size, data });
    save(`favicon-${size}.png`, data);
  }
  save("favicon.ico", ico(favicons));
  save("apple-touch-icon.png", await mark(180));
  save("icon-192.png", await mark(192));
  save("icon-512.png", await mark(512));
  save("tarvel-app-icon.png", await mark(512));
  save("tarvel-logo.png", await mark(256, 16));
  save("tarvel-logo-icon-trimmed.png", await mark(256));
  save(
    "tarvel-logo-full.png",
    await render(page, wordMarkHtml({ height: 160, color: INK, pad: 48 })),
  );
  save(
    "tarvel-logo-full-trimmed.png",
    await render(page, wordMarkHtml({ height: 160, color: INK, pad: 0 })),
  );
  save(
    "tarvel-logo-nav.png",
    await render(page, wordMarkHtml({ height: 64, color: "#ffffff", pad: 16 })),
  );
  save(
    "tarvel-logo-nav-trimmed.png",
    await render(page, wordMarkHtml({ height: 64, color: "#ffffff", pad: 0 })),
  );
} finally {
  await browser.close();
}
