// Once per end-to-end run: the local service and one headless Chromium, both stopped at the end
// whatever happened in between.

import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import type { TestProject } from "vitest/node";

import { launchChromiumServer } from "../scripts/chromium.mjs";
import { defaultServiceBinary, type LocalService, startLocalService } from "./localService";

declare module "vitest" {
  export interface ProvidedContext {
    serviceUrl: string;
    serviceDataDir: string;
    browserEndpoint: string;
  }
}

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "..");
export const resultsDir = join(webDir, "test-results");

/** The published Linux build the web interface's download card offers in the tests. */
export const LINUX_BUILD = "tarvel-1.0.0-linux-x86_64";

function releaseDownloads(): string {
  const dir = join(resultsDir, "downloads");
  mkdirSync(dir, { recursive: true });
  const manifest = { version: "1.0.0", platforms: { "linux-x86_64": { url: LINUX_BUILD } } };
  writeFileSync(join(dir, "latest.json"), JSON.stringify(manifest));
  return dir;
}

export default async function setup(project: TestProject) {
  mkdirSync(resultsDir, { recursive: true });
  const service: LocalService = await startLocalService({
    binary: defaultServiceBinary(webDir),
    webRoot: join(webDir, "dist"),
    logFile: join(resultsDir, "localservice.log"),
    // Sign-ups in the tests need no protection against guessing; the full cost only slows them.
    extraArgs: ["--password-hash", "fast", "--downloads-dir", releaseDownloads()],
  });
  let browser;
  try {
    browser = await launchChromiumServer();
  } catch (error) {
    await service.stop();
    throw error;
  }
  project.provide("serviceUrl", service.url);
  project.provide("serviceDataDir", service.dataDir);
  project.provide("browserEndpoint", browser.wsEndpoint());

  return async () => {
    await browser.close().catch(() => undefined);
    await service.stop();
  };
}
