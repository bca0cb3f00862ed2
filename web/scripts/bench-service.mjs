// What the interface benchmarks share: a local service of their own on a free port, serving the
// built interface from `webRoot` with a fresh data folder, and the quantile they report.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const binary = resolve(
  webDir,
  process.env.TARVEL_LOCALSERVICE_BIN ?? "../build/native/localservice/tarvel-localservice",
);

/** Starts the service; resolves with its address and a stop function. */
export function startService(webRoot, extraArgs = []) {
  const dataDir = mkdtempSync(join(tmpdir(), "tarvel-bench-data-"));
  const args = ["--port", "0", "--data-dir", dataDir, "--web-root", webRoot, ...extraArgs];
  const child = spawn(binary, args, { stdio: ["ignore", "pipe", "pipe"] });
  const stop = () => {
    child.kill("SIGTERM");
    rmSync(dataDir, { recursive: true, force: true });
  };
  process.once("exit", stop);
  return new Promise((found, failed) => {
    let output = "";
    const timer = setTimeout(() => failed(new Error(`no service address:\n${output}`)), 20_000);
    const read = (chunk) => {
      output += chunk.toString();
      const match = /Tarvel local service: (http:\/\/localhost:\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        found({ url: match[1], stop });
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.once("exit", (code) => failed(new Error(`the service exited (${code}):\n${output}`)));
  });
}

export const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
