// The offline shell of the web deployment. The desktop window carries the interface inside the
// program and never gets a worker.

import { isDesktopHost } from "../../host";

export const OFFLINE_WORKER_URL = "/sw.js";

function register(): void {
  navigator.serviceWorker.register(OFFLINE_WORKER_URL).catch((error: unknown) => {
    // Without the worker the interface works as before, only not offline.
    console.info("[tarvel] offline-werker niet geregistreerd", error);
  });
}

/** Registers the worker once the page has finished loading (plain browsers only). */
export function registerOfflineWorker(): void {
  try {
    if (isDesktopHost() || !("serviceWorker" in navigator)) return;
    if (document.readyState === "complete") register();
    else window.addEventListener("load", register, { once: true });
  } catch {
    // A browser that refuses workers (private mode, policies) simply has no offline shell.
  }
}
