// Boot: the authorisation hook first (every later request may need it), the stored appearance
// before anything is drawn, then the engine, then the first screen. Nothing is drawn over a
// half-loaded engine.

import { QueryClientProvider } from "@tanstack/react-query";
import { type ReactNode, StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { loadEngine } from "../engine";
import { getLocale } from "../i18n";
import { installAuthHook } from "../service/authHook";
import { loadDesktopSessionToken } from "../service/sessionToken";
import { useSessionStore } from "../session";
import { startDeepLinkListener } from "../session/deepLink";
import { DesktopLoginPage } from "../session/desktopLogin/DesktopLoginPage";
import { initSettings } from "../settings/SettingsStore";
import { migrateLegacyKeys } from "../storage/legacyKeys";
import { persistQueryCache, restoreQueryCache } from "../storage/queryCache/persist";
import { appQueryClient } from "../storage/queryCache/queryClient";
import { App } from "./App";
import { applyEarlyAppearance } from "./boot/earlyAppearance";
import { followSettingsLocale } from "./boot/locale";
import { registerOfflineWorker } from "./boot/offlineWorker";
import { BootErrorCard } from "./BootErrorCard";
import { startUpdateCheck } from "./update/updateCheck";
import { watchDataOwner } from "./userOwner";

/** The browser sign-in page for the desktop program, or the application behind its gates. */
function topLevelScreen(): ReactNode {
  if (window.location.pathname === "/desktop-login") {
    // Its texts are Dutch whatever language was chosen before.
    document.documentElement.lang = "nl";
    return <DesktopLoginPage />;
  }
  document.documentElement.lang = getLocale();
  return <App />;
}

async function boot(): Promise<void> {
  installAuthHook();
  migrateLegacyKeys();
  applyEarlyAppearance();
  const container = document.getElementById("root");
  if (!container) throw new Error("root element missing");
  const root = createRoot(container);

  try {
    await loadEngine();
  } catch (error) {
    console.error("[tarvel] engine laden faalde", error);
    document.documentElement.dataset.engine = "failed";
    root.render(
      <StrictMode>
        <BootErrorCard error={error} />
      </StrictMode>,
    );
    return;
  }

  const settings = await initSettings();
  followSettingsLocale(settings);
  await loadDesktopSessionToken();
  document.documentElement.dataset.engine = "ready";
  // Before anything draws: a different user signing in must never see the previous one's data.
  watchDataOwner(useSessionStore);
  root.render(
    <StrictMode>
      <QueryClientProvider client={appQueryClient()}>{topLevelScreen()}</QueryClientProvider>
    </StrictMode>,
  );
  void startDeepLinkListener();
  void startUpdateCheck();
  persistQueryCache(appQueryClient(), {
    keepSummaries: () => settings.getState().privacy.cacheSummariesDays !== 0,
  });
  // The cache on disk is a head start only; the screens load from the service regardless.
  restoreQueryCache(appQueryClient()).catch((error: unknown) => {
    console.info("[tarvel] querycache herstellen overgeslagen", error);
  });
  registerOfflineWorker();
}

void boot();
