// The cached queries through which screens read mail, with their freshness: thread lists (5 s),
// one thread (10 s), a thread's messages and one message (60 s); and the subscription that
// refreshes them when the mailbox changes.

import {
  keepPreviousData,
  type QueryClient,
  useInfiniteQuery,
  useQuery,
  useQueryClient,
} from "@tanstack/react-query";
import { useEffect } from "react";

import { currentMailProvider } from "../currentProvider";
import { listRefresh } from "../inbox/refresh";
import { type MailboxContext, useMailboxContext } from "../mailbox";
import type { Thread } from "../types";
import { accountScope, listScope, mailKeys } from "./keys";
import { loadThread, loadThreadMails } from "./threadMails";
import { cachedListThreads } from "./threadPageCache";
import { loadThreadPage, type ThreadPage } from "./threadPages";

export const FRESH_MS = { threads: 5_000, thread: 10_000, mails: 60_000, tree: 30_000 } as const;

export interface ThreadListParams {
  folder: string;
  /** The list spans every linked mailbox. */
  allLinked?: boolean;
  subfolder?: string | null;
}

export function threadListQuery(params: ThreadListParams, context: MailboxContext) {
  const { folder, allLinked = false, subfolder = null } = params;
  return {
    queryKey: mailKeys.threads(folder, listScope(allLinked, context), subfolder),
    queryFn: ({ pageParam }: { pageParam: string | null }) =>
      loadThreadPage({ folder, allLinked, subfolder, before: pageParam }, context),
    initialPageParam: null as string | null,
    getNextPageParam: (page: ThreadPage) => page.nextBefore,
    staleTime: FRESH_MS.threads,
  };
}

export function useThreadList(params: ThreadListParams) {
  const context = useMailboxContext();
  return useInfiniteQuery({
    ...threadListQuery(params, context),
    placeholderData: keepPreviousData,
  });
}

/** A thread from any cached list, to stand in until its own query has loaded. */
function threadFromLists(client: QueryClient, id: string): Thread | undefined {
  return cachedListThreads(client).find((thread) => thread.id === id);
}

export function useThread(id: string | null) {
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  return useQuery({
    queryKey: mailKeys.thread(id ?? "", scope),
    queryFn: () => loadThread(id ?? ""),
    enabled: id !== null,
    staleTime: FRESH_MS.thread,
    placeholderData: () => (id === null ? undefined : threadFromLists(client, id)),
  });
}

export function threadMailsQuery(client: QueryClient, thread: Thread, scope: string) {
  return {
    queryKey: mailKeys.threadMails(thread.id, scope),
    queryFn: () => loadThreadMails(client, thread),
    staleTime: FRESH_MS.mails,
  };
}

export function useThreadMails(thread: Thread | undefined) {
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  return useQuery({
    ...(thread
      ? threadMailsQuery(client, thread, scope)
      : { queryKey: mailKeys.threadMails("", scope), queryFn: () => [] }),
    enabled: thread !== undefined,
    // The previous value of the same thread stands in while it loads again; another thread's never.
    placeholderData: (previous, query) =>
      query?.queryKey[1] === thread?.id ? previous : undefined,
  });
}

export function useMail(id: string | null) {
  return useQuery({
    queryKey: mailKeys.mail(id ?? ""),
    queryFn: () => currentMailProvider().fetchMail(id ?? ""),
    enabled: id !== null,
    staleTime: FRESH_MS.mails,
  });
}

/** Fills the thread's entry with the row's copy and loads its messages (hover, focus). */
export function prefetchThread(client: QueryClient, thread: Thread, scope: string): void {
  if (client.getQueryData(mailKeys.thread(thread.id, scope)) === undefined) {
    client.setQueryData(mailKeys.thread(thread.id, scope), thread);
  }
  void client.prefetchQuery(threadMailsQuery(client, thread, scope));
}

/**
 * While mounted, the current provider's changes refresh the lists and threads: at most every 2 s,
 * and not while the user triages (the inbox's refresh rule).
 */
export function useMailChanges(): void {
  const client = useQueryClient();
  const context = useMailboxContext();
  useEffect(() => {
    const provider = currentMailProvider();
    const refresh = listRefresh(client);
    return provider.subscribeToChanges(() => refresh.onChange());
    // The provider can change with any part of the context.
  }, [client, context]);
}
