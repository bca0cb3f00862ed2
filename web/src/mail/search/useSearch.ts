// The search list: the engine's index of the cached inbox, archive and sent lists (fed while a
// search is on), the service's own hits (always shown), their latest messages loaded for the
// matcher, and the refine flags over all of it.

import { type QueryClient, useQueries, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { call, type SearchRefine } from "../../engine";
import { queryKey } from "../../service/queryKeys";
import { currentMailProvider } from "../currentProvider";
import { useMailboxContext } from "../mailbox";
import { FRESH_MS, useThreadList } from "../queries/hooks";
import { accountScope, mailKeys } from "../queries/keys";
import type { SearchSnippetSource, Thread } from "../types";
import { SearchIndexFeed } from "./indexFeed";

export const DEBOUNCE_MS = 350;
const LOCAL_LIMIT = 200;
const SERVICE_LIMIT = 80;
/** The latest messages loaded for the matcher: the newest threads only. */
const LATEST_LOADED = 100;
const RECENT_MS = 2_592_000_000;
/** The moment a search is answered for; read when its inputs change, not at every drawing. */
const clock = { now: () => Date.now() };

export function useDebounced<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

const feeds: { current: SearchIndexFeed | null } = { current: null };

/** The feed of a mailbox scope; one at a time, since the engine keeps one index. */
function feedFor(client: QueryClient, scope: string): SearchIndexFeed {
  if (!feeds.current || feeds.current.scope !== scope) {
    feeds.current?.stop();
    feeds.current = new SearchIndexFeed(client, scope);
    feeds.current.start();
  }
  return feeds.current;
}

/** The index feed of the current mailbox scope, started on first use and kept while it holds. */
function useIndexFeed(): SearchIndexFeed {
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  const current = useMemo(() => feedFor(client, scope), [client, scope]);
  useSyncExternalStore(
    (listener) => current.subscribe(listener),
    () => current.version,
  );
  return current;
}

export interface SearchRow {
  thread: Thread;
  snippet?: string;
  source?: SearchSnippetSource;
}

export interface SearchResults {
  rows: SearchRow[];
  terms: string[];
  pending: boolean;
  serviceError: Error | null;
}

/** Whether a service hit passes the refine flags (the index applies them to its own). */
function refined(thread: Thread, refine: SearchRefine, now: number): boolean {
  if (refine.unread && thread.latestStatus !== "unread") return false;
  if (refine.attachment && !thread.hasAttachments) return false;
  if (refine.recent && Date.parse(thread.lastActiveAt) < now - RECENT_MS) return false;
  const labels = thread.latestLabels ?? [];
  return !(refine.personal && (labels.includes("newsletter") || labels.includes("automated")));
}

/**
 * `query`: the effective query (label filter in front of the debounced text); `text`: the
 * debounced text the service is asked for.
 */
export function useSearchResults(query: string, text: string, refine: SearchRefine): SearchResults {
  const index = useIndexFeed();
  const context = useMailboxContext();
  const scope = accountScope(context);
  // The lists a search spans are loaded while it is on; their pages feed the index.
  useThreadList({ folder: "inbox" });
  useThreadList({ folder: "archive" });
  useThreadList({ folder: "sent" });

  const provider = currentMailProvider();
  const asksService = text.trim().length >= 2 && typeof provider.searchThreads === "function";
  const service = useQuery({
    queryKey: queryKey("mail-search", scope, text.trim()),
    queryFn: () => provider.searchThreads?.(text.trim(), { limit: SERVICE_LIMIT }) ?? [],
    enabled: asksService,
    staleTime: 30_000,
  });

  const answer = useMemo(
    () =>
      query.trim() === ""
        ? { total: 0, terms: [], hits: [] }
        : call("search.indexQuery", { query, now: clock.now(), refine, limit: LOCAL_LIMIT }),
    // The index's version stands for its content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [query, refine, index.version],
  );

  // Latest messages of the newest indexed threads, so that bodies, recipients and labels count.
  const newest = useMemo(
    () => [...index.threads.values()].sort((a, b) => (a.lastActiveAt < b.lastActiveAt ? 1 : -1)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [index.version],
  );
  useQueries({
    queries: newest.slice(0, LATEST_LOADED).flatMap((thread) => {
      const id = thread.mailIds?.at(-1);
      return id
        ? [
            {
              queryKey: mailKeys.mail(id),
              queryFn: () => provider.fetchMail(id),
              staleTime: FRESH_MS.mails,
            },
          ]
        : [];
    }),
  });

  const rows = useMemo(() => {
    const out: SearchRow[] = [];
    const seen = new Set<string>();
    for (const hit of answer.hits) {
      const thread = index.threads.get(hit.id);
      if (!thread) continue;
      // With free words, a thread stays only where a word shows.
      if (answer.terms.length > 0 && !hit.snippet) continue;
      seen.add(hit.id);
      out.push({ thread, snippet: hit.snippet, source: hit.source });
    }
    for (const thread of asksService ? (service.data ?? []) : []) {
      if (seen.has(thread.id) || !refined(thread, refine, clock.now())) continue;
      seen.add(thread.id);
      out.push({ thread, snippet: thread.searchSnippet, source: thread.searchSnippetSource });
    }
    return out.sort((a, b) =>
      a.thread.lastActiveAt < b.thread.lastActiveAt
        ? 1
        : a.thread.lastActiveAt > b.thread.lastActiveAt
          ? -1
          : 0,
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [answer, service.data, asksService, refine]);

  return {
    rows,
    terms: answer.terms,
    pending: query.trim() === "" || (asksService && service.isPending),
    serviceError: service.error,
  };
}
