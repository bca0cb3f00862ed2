// Writes the compressed forms the local service serves (name.br, name.gz beside each file), once at
// build time and at the highest settings, so no request waits for compression.
// Usage: node scripts/compress-dist.mjs [directory]   (default dist/)

import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

// Below this size a compressed answer saves less than a packet (the service's own threshold).
const MIN_BYTES = 1024;
// A form that saves less than this share is not worth the client's decoding.
const MIN_SAVING = 0.05;

const root = process.argv[2] ?? "dist";
const isStoredForm = (path) => path.endsWith(".br") || path.endsWith(".gz");

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

const forms = [
  {
    suffix: ".br",
    compress: (bytes) =>
      brotliCompressSync(bytes, {
        params: {
          [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
          [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        },
      }),
  },
  { suffix: ".gz", compress: (bytes) => gzipSync(bytes, { level: constants.Z_BEST_COMPRESSION }) },
];

// Forms left from an earlier run over the same folder may belong to files that changed since.
for (const path of filesUnder(root).filter(isStoredForm)) rmSync(path);

let written = 0;
for (const path of filesUnder(root)) {
  const bytes = readFileSync(path);
  if (bytes.length < MIN_BYTES) continue;
  for (const { suffix, compress } of forms) {
    const packed = compress(bytes);
    if (packed.length > bytes.length * (1 - MIN_SAVING)) continue;
    writeFileSync(path + suffix, packed);
    written += 1;
  }
}
console.log(`compressed forms: ${written} written under ${root}/`);
