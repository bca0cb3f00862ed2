// "Sync Gmail" / "Sync Outlook": asks the service to fetch new mail now and reports the result in
// a toast. At most one run per provider at a time; the service gets four minutes.

import { create } from "zustand";

import { call, type MailProvider, type MailSyncResponse } from "../../engine";
import { readFolderCounts, syncMail } from "../../service/api";
import { ServiceError } from "../../service/request";
import { useSessionStore } from "../../session";
import { toasts } from "../../toast/ToastStore";

const STARTED_MS = 2200;
export const SYNC_TIMEOUT_MS = 240_000;

export const useManualSyncStore = create<{ running: Partial<Record<MailProvider, true>> }>(() => ({
  running: {},
}));

function setRunning(provider: MailProvider, running: boolean): void {
  useManualSyncStore.setState((state) => {
    const next = { ...state.running };
    if (running) next[provider] = true;
    else delete next[provider];
    return { running: next };
  });
}

function failureMessage(error: unknown): string {
  // A refused request is reported by its status, whatever the body says.
  if (error instanceof ServiceError) return `HTTP ${error.status}`;
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}

async function resultText(provider: MailProvider, response: MailSyncResponse) {
  const first = call("accounts.syncResult", { provider, response });
  if (!first.needsFolderCounts) return first;
  try {
    const counts = await readFolderCounts(provider);
    return call("accounts.syncResult", { provider, response, folderCounts: counts });
  } catch {
    return call("accounts.syncResult", { provider, response, folderCountsFailed: true });
  }
}

/** Runs a manual synchronisation of `provider`; a second start while one runs is ignored. */
export async function manualSync(provider: MailProvider): Promise<void> {
  if (useManualSyncStore.getState().running[provider]) return;
  setRunning(provider, true);
  toasts.push({ message: `Sync ${provider} gestart…`, durationMs: STARTED_MS });
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), SYNC_TIMEOUT_MS);
  try {
    let response: MailSyncResponse;
    try {
      response = await syncMail(provider, controller.signal);
    } finally {
      clearTimeout(timer);
    }
    const { text, durationMs } = await resultText(provider, response);
    toasts.push({ message: text, durationMs });
  } catch (error) {
    const { text, durationMs } = call("accounts.syncFailure", {
      provider,
      message: failureMessage(error),
    });
    toasts.push({ message: text, durationMs });
  } finally {
    setRunning(provider, false);
    await useSessionStore
      .getState()
      .refreshConnections()
      .catch(() => undefined);
  }
}

export function useManualSyncRunning(provider: MailProvider): boolean {
  return useManualSyncStore((state) => state.running[provider] === true);
}
