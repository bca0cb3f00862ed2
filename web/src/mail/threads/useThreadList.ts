// The first page of a folder's threads from the provider of the moment, kept in the query cache
// under the provider's scope (the demo's keys never match a signed-in user's), and fetched again
// when the provider reports a change.

import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { mailStream } from "../../engine";
import { queryKey } from "../../service/queryKeys";
import { currentMailProvider } from "../provider/currentProvider";
import { useMailContextChanges } from "../provider/mailContext";

export function useThreadList(folder: string) {
  useMailContextChanges();
  const provider = currentMailProvider();
  const scope = provider.scope();
  const client = useQueryClient();

  useEffect(
    () =>
      provider.subscribeToChanges(() => {
        void client.invalidateQueries({ queryKey: ["threads"] });
      }),
    [provider, client],
  );

  return useQuery({
    queryKey: queryKey("threads", scope, folder),
    queryFn: () => provider.fetchThreads(folder, mailStream.pageSize),
    staleTime: 30_000,
    enabled: provider.ready(),
  });
}
