// What a search adds to the thread list: the engine's index of the cached lists (fed once a
// search is on), the service's own hits, the latest messages loaded for the matcher. The list
// builder merges them with the view's lists, filters, sorts and groups.

import {
  type QueryClient,
  useInfiniteQuery,
  useQueries,
  useQuery,
  useQueryClient,
} from "@tanstack/react-query";
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";

import { call, type SearchRefine } from "../../engine";
import { queryKey } from "../../service/queryKeys";
import { currentMailProvider } from "../currentProvider";
import { useLeaving } from "../inbox/leaving";
import { isHeld } from "../inbox/removalHold";
import { useMailboxContext } from "../mailbox";
import { FRESH_MS, threadListQuery } from "../queries/hooks";
import { accountScope, mailKeys } from "../queries/keys";
import type { SearchSnippetSource, Thread } from "../types";
import { SEARCHED_LISTS, SearchIndexFeed } from "./indexFeed";

export const DEBOUNCE_MS = 350;
const LOCAL_LIMIT = 200;
const SERVICE_LIMIT = 80;
/** The latest messages loaded for the matcher: the newest threads only. */
const LATEST_LOADED = 100;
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

const NO_FEED = { subscribe: () => () => undefined, version: 0 };

/**
 * The index feed of the current mailbox scope, started by the first search and kept while the
 * scope holds; null while no search has asked for it.
 */
function useIndexFeed(enabled: boolean): SearchIndexFeed | null {
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  const current = useMemo(
    () => (enabled || feeds.current?.scope === scope ? feedFor(client, scope) : null),
    [client, scope, enabled],
  );
  const source = current ?? NO_FEED;
  useSyncExternalStore(
    (listener) => source.subscribe(listener),
    () => source.version,
  );
  return current;
}

/** What the matcher says about the candidates of a search, for the list builder. */
export interface SearchOutcome {
  /** Threads the local index matched (query and refine flags). */
  matchedIds: string[];
  /** Of those, the ones where a free-text term showed, with where. */
  snippets: ReadonlyMap<string, { snippet: string; source?: SearchSnippetSource }>;
  terms: string[];
  /** The service's hits (2 or more characters), held threads left out. */
  hits: Thread[];
  pending: boolean;
  serviceError: Error | null;
}

const NO_OUTCOME: SearchOutcome = {
  matchedIds: [],
  snippets: new Map(),
  terms: [],
  hits: [],
  pending: false,
  serviceError: null,
};

/**
 * `query`: the effective query (label filter in front of the debounced text); `text`: the
 * debounced text the service is asked for. Nothing is asked while `query` is empty.
 */
export function useSearchOutcome(query: string, text: string, refine: SearchRefine): SearchOutcome {
  const active = query.trim() !== "";
  const index = useIndexFeed(active);
  const context = useMailboxContext();
  const scope = accountScope(context);
  // The lists the index covers are loaded while a search is on; their pages feed it.
  const [inbox, archive, sent] = SEARCHED_LISTS;
  useInfiniteQuery({ ...threadListQuery({ folder: inbox }, context), enabled: active });
  useInfiniteQuery({ ...threadListQuery({ folder: archive }, context), enabled: active });
  useInfiniteQuery({ ...threadListQuery({ folder: sent }, context), enabled: active });

  const provider = currentMailProvider();
  const asksService =
    active && text.trim().length >= 2 && typeof provider.searchThreads === "function";
  const service = useQuery({
    queryKey: queryKey("mail-search", scope, text.trim()),
    queryFn: () => provider.searchThreads?.(text.trim(), { limit: SERVICE_LIMIT }) ?? [],
    enabled: asksService,
    staleTime: 30_000,
  });

  const answer = useMemo(
    () =>
      !active || index === null
        ? { total: 0, terms: [], hits: [] }
        : call("search.indexQuery", { query, now: clock.now(), refine, limit: LOCAL_LIMIT }),
    // The index's version stands for its content.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [active, query, refine, index, index?.version],
  );

  // Latest messages of the newest indexed threads, so that bodies, recipients and labels count.
  const newest = useMemo(
    () =>
      index === null
        ? []
        : [...index.threads.values()].sort((a, b) => (a.lastActiveAt < b.lastActiveAt ? 1 : -1)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [index, index?.version],
  );
  useQueries({
    queries: (active ? newest.slice(0, LATEST_LOADED) : []).flatMap((thread) => {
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

  const leaving = useLeaving((s) => s.ids);
  const serviceData = asksService ? service.data : undefined;
  return useMemo(() => {
    if (!active) return NO_OUTCOME;
    const snippets = new Map<string, { snippet: string; source?: SearchSnippetSource }>();
    for (const hit of answer.hits) {
      if (hit.snippet) snippets.set(hit.id, { snippet: hit.snippet, source: hit.source });
    }
    return {
      matchedIds: answer.hits.map((hit) => hit.id as string),
      snippets,
      terms: answer.terms,
      hits: (serviceData ?? []).filter((t) => !leaving.has(t.id) && !isHeld(t.id)),
      pending: asksService && service.isPending,
      serviceError: service.error,
    };
  }, [active, answer, serviceData, leaving, asksService, service.isPending, service.error]);
}
