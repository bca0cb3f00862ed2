// Boot: the authorisation hook first (every later request may need it), then the engine, then
// the first screen. Nothing is drawn over a half-loaded engine.

import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { loadEngine } from "./engine";
import { installAuthHook } from "./service/authHook";
import { BootErrorCard } from "./shell/BootErrorCard";
import { createQueryClient } from "./shell/queryClient";
import { StartScreen } from "./shell/StartScreen";

async function boot(): Promise<void> {
  installAuthHook();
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

  document.documentElement.dataset.engine = "ready";
  root.render(
    <StrictMode>
      <QueryClientProvider client={createQueryClient()}>
        <StartScreen />
      </QueryClientProvider>
    </StrictMode>,
  );
}

void boot();
