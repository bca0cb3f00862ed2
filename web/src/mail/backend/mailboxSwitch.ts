// When the active mailbox changes (account, connections, pending provider), the service session
// follows it in up to four attempts with growing pauses; the engine lists the attempts. A newer
// change cancels a running sequence.

import { type QueryClient, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { mailStream } from "../../engine";
import { useSessionStore } from "../../session";
import { backendMailProvider } from "../currentProvider";
import { mailCredentials, useMailboxContext } from "../mailbox";
import { mailKeys } from "../queries/keys";

const pause = (ms: number, signal: AbortSignal) =>
  new Promise<void>((done) => {
    if (ms <= 0 || signal.aborted) {
      done();
      return;
    }
    const timer = setTimeout(done, ms);
    signal.addEventListener("abort", () => {
      clearTimeout(timer);
      done();
    });
  });

function invalidateLists(client: QueryClient): void {
  void client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
  void client.invalidateQueries({ queryKey: mailKeys.threadAll() });
}

export async function realignMailbox(client: QueryClient, signal: AbortSignal): Promise<boolean> {
  const provider = backendMailProvider();
  for (const attempt of mailStream.realign) {
    await pause(attempt.waitMs, signal);
    if (signal.aborted) return false;
    if (attempt.reloadConnections) {
      await useSessionStore
        .getState()
        .refreshConnections()
        .catch(() => undefined);
    }
    if (attempt.forgetAlignment) provider.invalidateAlignment();
    if (signal.aborted) return false;
    try {
      await provider.alignSessionToActiveMailbox();
      invalidateLists(client);
      return true;
    } catch {
      // The next attempt, after its pause.
    }
  }
  if (signal.aborted) return false;
  provider.invalidateAlignment();
  invalidateLists(client);
  return false;
}

/** Follows changes of the active mailbox while mounted. */
export function useMailboxSwitch(): void {
  const client = useQueryClient();
  const context = useMailboxContext();
  useEffect(() => {
    const kind = mailCredentials(context).kind;
    if (kind !== "gmail" && kind !== "outlook") return;
    const abort = new AbortController();
    void realignMailbox(client, abort.signal);
    return () => abort.abort();
  }, [client, context]);
}
