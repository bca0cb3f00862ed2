// The query cache of this run, shared by every screen that loads service data.

import { QueryClient } from "@tanstack/react-query";

/** Waits 1 s, 2 s, 4 s before the three retries; never longer than 30 s. */
export const retryDelay = (failures: number): number => Math.min(1000 * 2 ** failures, 30_000);

export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 60_000,
        gcTime: 5 * 60_000,
        retry: 3,
        retryDelay,
        refetchOnWindowFocus: false,
        refetchOnReconnect: false,
        // "online": queries wait while the system reports no network and resume when it returns.
        networkMode: "online",
      },
    },
  });
}

let client: QueryClient | null = null;

/** The one query client of this run (made on first use). */
export function appQueryClient(): QueryClient {
  client ??= createQueryClient();
  return client;
}

/** For tests: the next use makes a fresh client. */
export function resetAppQueryClientForTest(): void {
  client?.clear();
  client = null;
}
