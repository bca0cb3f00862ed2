// The one update check of a start (desktop host only): started after the first screen is drawn,
// it never blocks the interface and never shows anything; failures are only logged.

import { invoke, isDesktopHost } from "../../host";
import { workInProgress } from "./workInProgress";

export type UpdateOutcome = "skipped" | "current" | "restarting" | "next-start" | "failed";

let started: Promise<UpdateOutcome> | null = null;

async function runUpdateCheck(): Promise<UpdateOutcome> {
  try {
    const offer = await invoke("plugin:updater|check");
    if (offer === null) return "current";
    // The new version is in place after this; only the restart is ours to decide.
    await invoke("plugin:updater|download_and_install");
    const busy = workInProgress();
    if (busy.length > 0) {
      console.info(
        `[tarvel] update ${offer.version} start bij de volgende keer (bezig: ${busy.join(", ")})`,
      );
      return "next-start";
    }
    await invoke("plugin:process|restart");
    return "restarting";
  } catch (error) {
    console.error("[tarvel] update-check faalde", error);
    return "failed";
  }
}

/** Starts the check once per run; later calls return the same outcome. */
export function startUpdateCheck(): Promise<UpdateOutcome> {
  if (!isDesktopHost()) return Promise.resolve("skipped");
  started ??= runUpdateCheck();
  return started;
}

/** For tests: allow another check in this run. */
export function resetUpdateCheckForTest(): void {
  started = null;
}
