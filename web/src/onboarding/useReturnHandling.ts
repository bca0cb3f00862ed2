// After the OAuth round trip: pick up the return parameters, or follow an unfinished first import
// again (at most once per run).

import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { useSessionStore } from "../session";
import { markProviderPending } from "../settings";
import { connecting } from "./connectStore";
import { importMailbox, serviceImportDeps } from "./import/importMailbox";
import { readOauthReturn, resumableConnection, withoutOauthReturn } from "./oauth";

let resumeUsed = false;

export function useReturnHandling(): void {
  const loaded = useSessionStore((s) => s.status === "authenticated" && s.connectionsLoaded);
  const queryClient = useQueryClient();

  useEffect(() => {
    if (!loaded) return;
    const deps = serviceImportDeps(queryClient);
    const returned = readOauthReturn(window.location.search);
    if (returned !== null) {
      window.history.replaceState(
        window.history.state,
        "",
        withoutOauthReturn(window.location.href),
      );
      const { provider, connectionId } = returned;
      if (provider !== null) {
        resumeUsed = true;
        markProviderPending(provider);
      }
      void useSessionStore
        .getState()
        .refreshConnections()
        .catch(() => undefined)
        .then(() => {
          if (provider !== null) void importMailbox(provider, connectionId, deps);
        });
      return;
    }
    if (resumeUsed || connecting().mailboxImport !== null) return;
    resumeUsed = true;
    const connection = resumableConnection(useSessionStore.getState().connections, Date.now());
    if (connection) void importMailbox(connection.provider, connection.id, deps);
  }, [loaded, queryClient]);
}
