// The query cache on disk: written about once a second while data changes, read back at start so
// mail shows at once after a restart. Which queries go to disk and whether a stored record may
// come back are the engine's rules.

import type { Query, QueryCacheNotifyEvent, QueryClient, QueryKey } from "@tanstack/react-query";

import { call, queryCache } from "../../engine";
import type { QueryKind } from "../../service/queryKeys";
import { deleteRecord, readRecord, writeRecord } from "./database";

interface CacheRecord {
  ts: number;
  version: number;
  entries: [QueryKey, unknown][];
}

// A restore that was started before the stored record was forgotten must not bring it back.
let generation = 0;

export interface DiskPolicy {
  /** False keeps assistant summaries off the disk (the user keeps them for 0 days). */
  keepSummaries: () => boolean;
}

function excludedKinds(policy: DiskPolicy): QueryKind[] {
  try {
    return policy.keepSummaries() ? [] : ["ai"];
  } catch {
    // A policy that cannot be read: keep the summaries off the disk rather than on it.
    return ["ai"];
  }
}

function recordOf(client: QueryClient, policy: DiskPolicy): CacheRecord {
  const queries: Query[] = client.getQueryCache().getAll();
  const { indexes } = call("queryCache.select", {
    queries: queries.map((query) => ({ key: query.queryKey, status: query.state.status })),
    excludeKinds: excludedKinds(policy),
  });
  return {
    ts: Date.now(),
    version: queryCache.version,
    entries: indexes.flatMap((index): [QueryKey, unknown][] => {
      const query = queries[index];
      return query ? [[query.queryKey, query.state.data]] : [];
    }),
  };
}

async function save(client: QueryClient, policy: DiskPolicy): Promise<void> {
  try {
    await writeRecord(queryCache.key, recordOf(client, policy));
  } catch (error) {
    console.warn("[tarvel] querycache bewaren faalde", error);
  }
}

// Changes of data; observers coming and going change nothing worth writing.
const CHANGES = new Set<QueryCacheNotifyEvent["type"]>(["added", "removed", "updated"]);

/**
 * Saves the cache 1 s after the first change that follows a save (later changes do not move
 * the save). Returns the function that stops watching.
 */
export function persistQueryCache(client: QueryClient, policy: DiskPolicy): () => void {
  const { saveDelayMs } = queryCache;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const unsubscribe = client.getQueryCache().subscribe((event) => {
    if (timer !== null || !CHANGES.has(event.type)) return;
    timer = setTimeout(() => {
      timer = null;
      void save(client, policy);
    }, saveDelayMs);
  });
  return () => {
    unsubscribe();
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
}

function isEntry(entry: unknown): entry is [QueryKey, unknown] {
  return Array.isArray(entry) && entry.length === 2 && Array.isArray(entry[0]);
}

/**
 * Puts the stored queries into the cache as if just fetched, when the record is recent and of
 * this version. Queries that already hold data keep it: it came from the service since the start.
 */
export async function restoreQueryCache(client: QueryClient): Promise<void> {
  const mine = generation;
  const record = await readRecord(queryCache.key);
  if (mine !== generation || typeof record !== "object" || record === null) return;
  const { entries } = record as { entries?: unknown };
  // The check looks at the record's version and age; the entries' contents do not matter to it,
  // and sending megabytes of mail through the engine would.
  const header = { ...record, entries: Array.isArray(entries) ? [] : entries };
  if (
    !Array.isArray(entries) ||
    !call("queryCache.restorable", { record: header, now: Date.now() })
  )
    return;
  for (const entry of entries) {
    if (!isEntry(entry) || client.getQueryData(entry[0]) !== undefined) continue;
    client.setQueryData(entry[0], entry[1]);
  }
}

/** Deletes the stored record; a restore still reading it drops what it read. */
export async function forgetPersistedQueries(): Promise<boolean> {
  generation += 1;
  return deleteRecord(queryCache.key);
}
