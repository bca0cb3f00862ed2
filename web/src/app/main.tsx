// Boot: the authorisation hook first (every later request may need it), the stored appearance
// before anything is drawn, then the engine, then the first screen. Nothing is drawn over a
// half-loaded engine, and a start never ends on a blank window: whatever fails before or while
// the first screen draws shows the boot error card.

import { QueryClientProvider } from "@tanstack/react-query";
import { type ReactNode, StrictMode } from "react";
import { createRoot, type Root } from "react-dom/client";

import { AdminConsole } from "../admin/AdminConsole";
import { loadEngine } from "../engine";
import { isDesktopHost } from "../host";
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
import { followSessionForMail } from "./boot/mailWiring";
import { registerOfflineWorker } from "./boot/offlineWorker";
import { topLevelScreenFor } from "./boot/topLevel";
import { BootErrorCard } from "./BootErrorCard";
import { ErrorBarrier } from "./errors/ErrorBarrier";
import { resetOnSignOut } from "./navigation/resetOnSignOut";
import { useUiStore } from "./navigation/UiStore";
import { startUpdateCheck } from "./update/updateCheck";
import { watchDataOwner } from "./userOwner";

/** The screen the address asks for; the application has its own error barrier inside. */
function topLevelScreen(): ReactNode {
  const { pathname, hostname } = window.location;
  const screen = topLevelScreenFor(pathname, hostname, isDesktopHost());
  if (screen === "app") {
    document.documentElement.lang = getLocale();
    return <App />;
  }
  // Both have fixed Dutch texts whatever language was chosen before.
  document.documentElement.lang = "nl";
  return (
    <ErrorBarrier>{screen === "admin" ? <AdminConsole /> : <DesktopLoginPage />}</ErrorBarrier>
  );
}

function showBootError(root: Root, error: unknown): void {
  root.render(
    <StrictMode>
      <BootErrorCard error={error} />
    </StrictMode>,
  );
}

/** Everything the first screen needs; a failure here shows the boot error card. */
async function prepare() {
  try {
    await loadEngine();
  } catch (error) {
    document.documentElement.dataset.engine = "failed";
    throw error;
  }
  const settings = await initSettings();
  followSettingsLocale(settings);
  await loadDesktopSessionToken();
  document.documentElement.dataset.engine = "ready";
  // Before anything draws: a different user signing in must never see the previous one's data.
  watchDataOwner(useSessionStore);
  followSessionForMail(useSessionStore);
  resetOnSignOut(useSessionStore, () => useUiStore.getState().resetUi());
  return settings;
}

async function boot(): Promise<void> {
  installAuthHook();
  migrateLegacyKeys();
  applyEarlyAppearance();
  const container = document.getElementById("root");
  if (!container) throw new Error("root element missing");
  // A failure outside every error barrier would otherwise unmount the tree and leave it blank.
  const root: Root = createRoot(container, {
    onUncaughtError: (error) => {
      console.error("[tarvel] het scherm kon niet worden getekend", error);
      showBootError(root, error);
    },
  });

  let settings: Awaited<ReturnType<typeof prepare>>;
  try {
    settings = await prepare();
  } catch (error) {
    console.error("[tarvel] starten faalde", error);
    showBootError(root, error);
    return;
  }

  // The cache on disk is a head start only; the screens load from the service regardless. It is
  // in place before the session is known: mail keys say whose mail (the demo's or a user's
  // account) they hold, so nobody reads what is not theirs.
  await restoreQueryCache(appQueryClient()).catch((error: unknown) => {
    console.info("[tarvel] querycache herstellen overgeslagen", error);
  });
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
  registerOfflineWorker();
}

void boot();
