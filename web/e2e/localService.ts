// Starts the real local service on a free port with a fresh data directory.

import { type ChildProcess, spawn } from "node:child_process";
import { accessSync, constants, createWriteStream, existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const READY_LINE = /Tarvel local service: (http:\/\/localhost:(\d+))/;
const START_TIMEOUT_MS = 20_000;
const STOP_GRACE_MS = 3_000;

export interface LocalService {
  url: string;
  dataDir: string;
  stop(): Promise<void>;
}

export interface LocalServiceOptions {
  binary: string;
  webRoot: string;
  logFile: string;
  /** Further command-line flags for the service. */
  extraArgs?: string[];
}

export function defaultServiceBinary(webDir: string): string {
  return resolve(
    webDir,
    process.env.TARVEL_LOCALSERVICE_BIN ?? "../build/native/localservice/tarvel-localservice",
  );
}

function assertExecutable(path: string, hint: string): void {
  try {
    accessSync(path, constants.X_OK);
  } catch {
    throw new Error(`${path} is missing or not executable: ${hint}`);
  }
}

function stopProcess(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    const force = setTimeout(() => child.kill("SIGKILL"), STOP_GRACE_MS);
    child.once("exit", () => {
      clearTimeout(force);
      done();
    });
    child.kill("SIGTERM");
  });
}

export async function startLocalService(options: LocalServiceOptions): Promise<LocalService> {
  assertExecutable(options.binary, "build it with `make native` or set TARVEL_LOCALSERVICE_BIN");
  if (!existsSync(join(options.webRoot, "index.html"))) {
    throw new Error(`${options.webRoot} holds no built interface: run \`npm run build\` first`);
  }
  const dataDir = mkdtempSync(join(tmpdir(), "tarvel-e2e-data-"));
  const log = createWriteStream(options.logFile);
  const child = spawn(
    options.binary,
    [
      "--port",
      "0",
      "--data-dir",
      dataDir,
      "--web-root",
      options.webRoot,
      ...(options.extraArgs ?? []),
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  // A test run that dies abruptly must not leave the service behind.
  const killOnExit = () => child.kill("SIGKILL");
  process.once("exit", killOnExit);

  const stop = async () => {
    process.off("exit", killOnExit);
    await stopProcess(child);
    log.end();
    rmSync(dataDir, { recursive: true, force: true });
  };

  try {
    const url = await new Promise<string>((found, failed) => {
      let output = "";
      const timer = setTimeout(() => {
        failed(
          new Error(`the local service did not report its address within ${START_TIMEOUT_MS} ms`),
        );
      }, START_TIMEOUT_MS);
      const read = (chunk: Buffer) => {
        log.write(chunk);
        output += chunk.toString();
        const match = READY_LINE.exec(output);
        if (match?.[1]) {
          clearTimeout(timer);
          found(match[1]);
        }
      };
      child.stdout.on("data", read);
      child.stderr.on("data", read);
      child.once("error", (error) => {
        clearTimeout(timer);
        failed(error);
      });
      child.once("exit", (code, signal) => {
        clearTimeout(timer);
        failed(
          new Error(`the local service exited (${signal ?? code}) before it was ready:\n${output}`),
        );
      });
    });
    return { url, dataDir, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
