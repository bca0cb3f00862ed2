// The one way to read and edit cached thread lists. Every "threads" entry is an infinite query
// whose pages are `ThreadPage`s; an edit maps threads inside the pages and never changes that
// shape. Readers skip a page of another shape (a cache restored from an older build) rather than
// failing the whole screen on it.

import type { InfiniteData, QueryClient, QueryFilters } from "@tanstack/react-query";

import type { Thread } from "../types";
import { mailKeys } from "./keys";
import type { ThreadPage } from "./threadPages";

export type ThreadPages = InfiniteData<ThreadPage>;

const isPage = (page: unknown): page is ThreadPage =>
  typeof page === "object" && page !== null && Array.isArray((page as ThreadPage).threads);

const isPages = (data: unknown): data is ThreadPages =>
  typeof data === "object" && data !== null && Array.isArray((data as ThreadPages).pages);

/** The threads of a cached list, first page first; undefined while it has no data. */
export function threadsOfPages(data: unknown): Thread[] | undefined {
  if (!isPages(data)) return undefined;
  return data.pages.flatMap((page) => (isPage(page) ? page.threads : []));
}

/**
 * Changes threads in every cached list the filter picks: `change` answers the thread, a new
 * copy, or null to take it out. Pages keep their shape and `nextBefore`; a list nothing changed
 * in keeps its identity, so its readers are not woken.
 */
export function editThreadPages(
  client: QueryClient,
  filter: Pick<QueryFilters, "predicate">,
  change: (thread: Thread) => Thread | null,
): void {
  client.setQueriesData<ThreadPages>({ queryKey: mailKeys.threadsAll(), ...filter }, (data) => {
    if (!isPages(data)) return data;
    let changed = false;
    const pages = data.pages.map((page) => {
      if (!isPage(page)) return page;
      let pageChanged = false;
      const threads = page.threads.flatMap((thread) => {
        const next = change(thread);
        if (next !== thread) pageChanged = true;
        return next === null ? [] : [next];
      });
      if (!pageChanged) return page;
      changed = true;
      return { ...page, threads };
    });
    return changed ? { ...data, pages } : data;
  });
}

/** Every thread of every cached list. */
export function cachedListThreads(client: QueryClient): Thread[] {
  return client
    .getQueriesData<ThreadPages>({ queryKey: mailKeys.threadsAll() })
    .flatMap(([, data]) => threadsOfPages(data) ?? []);
}
