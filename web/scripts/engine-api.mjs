// Writes what the interface knows of the engine from the engine's own declarations: the typed map
// of functions, the named types and the constants (web/generated/engine-api.ts), the declarations
// as data for the drift test (web/generated/engine-schema.json), and the function table of
// engine/README.md. Run by scripts/build-wasm.sh after each engine build.

import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const README_START = "<!-- engine functions: written by the build from the declarations -->";
const README_END = "<!-- end of engine functions -->";

/** The declarations, asked of the built engine module. */
export async function describeEngine(modulePath = join(web, "generated/tarvel-engine.cjs")) {
  const factory = createRequire(import.meta.url)(modulePath);
  const m = await factory();
  const put = (text) => {
    const size = m.lengthBytesUTF8(text) + 1;
    const ptr = m._malloc(size);
    m.stringToUTF8(text, ptr, size);
    return ptr;
  };
  const name = put("engine.functions");
  const args = put("{}");
  const answer = m._tarvel_call(name, args);
  const text = m.UTF8ToString(answer);
  m._tarvel_free(answer);
  m._free(name);
  m._free(args);
  const value = JSON.parse(text);
  if (value.error) throw new Error(`engine.functions: ${value.error.message}`);
  return value;
}

const quote = (text) => JSON.stringify(text);
const key = (name) => (/^[A-Za-z_$][\w$]*$/.test(name) ? name : quote(name));

/** TypeScript text of a shape; `readonlyArrays` for arguments, which callers may hold read-only. */
function ts(shape, readonlyArrays = false, indent = "") {
  let out;
  switch (shape.kind) {
    case "ref":
      out = shape.name;
      break;
    case "any":
      out = "unknown";
      break;
    case "string":
      out = shape.brand ?? "string";
      break;
    case "number":
    case "integer":
      out = "number";
      break;
    case "boolean":
      out = "boolean";
      break;
    case "listed":
      out = shape.values.map(quote).join(" | ");
      break;
    case "array": {
      const element = ts(shape.element, readonlyArrays, indent);
      const wrapped = /[|&]|^readonly /.test(element) ? `(${element})` : element;
      out = `${readonlyArrays ? "readonly " : ""}${wrapped}[]`;
      break;
    }
    case "record":
      out = `Record<string, ${ts(shape.element, readonlyArrays, indent)}>`;
      break;
    case "object":
      out = objectText(shape, readonlyArrays, indent);
      break;
    default:
      throw new Error(`unknown shape kind ${shape.kind}`);
  }
  return shape.nullable ? `${out} | null` : out;
}

function objectText(shape, readonlyArrays, indent) {
  if (shape.fields.length === 0 && !shape.open) return "object";
  const inner = `${indent}  `;
  const lines = shape.fields.map(
    (f) => `${inner}${key(f.name)}${f.optional ? "?" : ""}: ${ts(f.shape, readonlyArrays, inner)};`,
  );
  if (shape.open) lines.push(`${inner}[field: string]: unknown;`);
  return `{\n${lines.join("\n")}\n${indent}}`;
}

function brands(description) {
  const found = new Set();
  const walk = (value) => {
    if (Array.isArray(value)) value.forEach(walk);
    else if (value && typeof value === "object") {
      if (value.kind === "string" && value.brand) found.add(value.brand);
      Object.values(value).forEach(walk);
    }
  };
  walk(description);
  return [...found].sort();
}

function comment(text, indent = "") {
  return text ? `${indent}/** ${text.replaceAll("*/", "*\\/")} */\n` : "";
}

/** The generated TypeScript module. */
export function renderTypes(description) {
  const parts = [
    "// Written by web/scripts/engine-api.mjs from the engine's declarations: do not edit.\n",
    "declare const brand: unique symbol;\n",
  ];
  for (const b of brands(description)) {
    parts.push(`export type ${b} = string & { readonly [brand]: ${quote(b)} };\n`);
  }
  for (const [name, shape] of Object.entries(description.types)) {
    const text = ts(shape);
    parts.push(
      shape.kind === "object" && text !== "object"
        ? `export interface ${name} ${text}\n`
        : `export type ${name} = ${text};\n`,
    );
  }
  const entries = (bytes) =>
    Object.entries(description.functions)
      .filter(([, f]) => Boolean(f.bytes) === bytes)
      .map(
        ([name, f]) =>
          `${comment(f.summary, "  ")}  ${quote(name)}: {\n    args: ${ts(f.args, true, "    ")};\n` +
          `    result: ${ts(f.result, false, "    ")};\n  };`,
      )
      .join("\n");
  parts.push(`/** Every engine function that takes JSON: its arguments and its result. */
export interface EngineFunctions {
${entries(false)}
}
/** The engine functions that also take bytes. */
export interface EngineBytesFunctions {
${entries(true)}
}
`);
  for (const [name, c] of Object.entries(description.constants)) {
    parts.push(
      `${comment(c.summary)}export const ${name}: ${ts(c.shape)} = ${JSON.stringify(c.value, null, 2)};\n`,
    );
  }
  return parts.join("\n");
}

function cell(text) {
  return text.replaceAll("|", "\\|").replaceAll("\n", " ").replace(/\s+/g, " ");
}

/** The README table, one row per function and constant. */
export function renderTable(description) {
  const rows = ["| function | arguments | result | what it does |", "|---|---|---|---|"];
  for (const [name, f] of Object.entries(description.functions)) {
    const args = f.bytes ? `bytes, ${ts(f.args, false)}` : ts(f.args, false);
    rows.push(
      `| \`${name}\` | \`${cell(args)}\` | \`${cell(ts(f.result))}\` | ${cell(f.summary)} |`,
    );
  }
  rows.push("", "| constant (generated, not called) | type | what it holds |", "|---|---|---|");
  for (const [name, c] of Object.entries(description.constants)) {
    rows.push(`| \`${name}\` | \`${cell(ts(c.shape))}\` | ${cell(c.summary)} |`);
  }
  return rows.join("\n");
}

/** The README with its function section rewritten; unchanged text when it is current. */
export function updateReadme(readme, description) {
  const start = readme.indexOf(README_START);
  const end = readme.indexOf(README_END);
  if (start < 0 || end < start) throw new Error("engine/README.md lacks the function markers");
  return `${readme.slice(0, start + README_START.length)}\n\n${renderTable(description)}\n\n${readme.slice(end)}`;
}

async function main() {
  const description = await describeEngine();
  const generated = join(web, "generated");
  writeFileSync(join(generated, "engine-api.ts"), renderTypes(description));
  writeFileSync(join(generated, "engine-schema.json"), `${JSON.stringify(description, null, 2)}\n`);
  const readmePath = join(web, "../engine/README.md");
  const readme = readFileSync(readmePath, "utf8");
  const next = updateReadme(readme, description);
  if (next !== readme) {
    writeFileSync(readmePath, next);
    console.log("engine/README.md: function table rewritten");
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main();
