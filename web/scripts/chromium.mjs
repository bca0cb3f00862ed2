// How this project starts a browser: Debian's Chromium, never a downloaded build.
// Shared by the end-to-end harness and the icon script.

import { chromium } from "playwright-core";

export const CHROMIUM_PATH = process.env.TARVEL_CHROMIUM ?? "/usr/bin/chromium";

// Playwright adds --headless itself and gives every launch a fresh, temporary user-data-dir.
export const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const launchOptions = () => ({
  executablePath: CHROMIUM_PATH,
  headless: true,
  args: CHROMIUM_FLAGS,
});

/** Starts headless Chromium with a fresh profile. */
export function launchChromium() {
  return chromium.launch(launchOptions());
}

/** Starts headless Chromium that other processes join with `chromium.connect(wsEndpoint())`. */
export function launchChromiumServer() {
  return chromium.launchServer(launchOptions());
}
