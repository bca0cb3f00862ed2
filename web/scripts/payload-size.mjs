// Raw and Brotli size of every file the interface serves (default dist/), as a table with totals.
// Usage: node scripts/payload-size.mjs [directory]

import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const root = process.argv[2] ?? "dist";

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

// The engine travels either as a .wasm file or inlined as base64 in a script ("AGFzbQ" is "\0asm").
function carriesWasm(path, bytes) {
  return path.endsWith(".wasm") || (path.endsWith(".js") && bytes.includes("AGFzbQ"));
}

function kib(bytes) {
  return `${(bytes / 1024).toFixed(1)} KiB`;
}

try {
  statSync(root);
} catch {
  console.error(`No build found at ${root}/: run \`npm run build\` first.`);
  process.exit(1);
}

// The .br and .gz forms beside the files are the same payload, compressed at build time.
const rows = filesUnder(root)
  .filter((path) => !path.endsWith(".br") && !path.endsWith(".gz"))
  .sort()
  .map((path) => {
    const bytes = readFileSync(path);
    const brotli = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
    }).length;
    const name = relative(root, path) + (carriesWasm(path, bytes) ? "  (engine, wasm)" : "");
    return { name, raw: bytes.length, brotli };
  });

const total = rows.reduce((sum, r) => ({ raw: sum.raw + r.raw, brotli: sum.brotli + r.brotli }), {
  raw: 0,
  brotli: 0,
});

const nameWidth = Math.max(4, ...rows.map((r) => r.name.length));
const line = (name, raw, brotli) =>
  `${name.padEnd(nameWidth)}  ${raw.padStart(12)}  ${brotli.padStart(12)}`;

console.log(line("file", "raw", "brotli"));
console.log("-".repeat(nameWidth + 28));
for (const r of rows) console.log(line(r.name, kib(r.raw), kib(r.brotli)));
console.log("-".repeat(nameWidth + 28));
console.log(line(`total (${rows.length} files)`, kib(total.raw), kib(total.brotli)));
