// The list of a view as the engine builds it: the lists the view reads (main, extras, reminder
// targets loaded one by one), the reminders, pins and toggles go in; the rows in order, the
// newsletter bundle and the groups come out. Threads stay here; the engine answers ids.

import { keepPreviousData, useInfiniteQuery, useQueries } from "@tanstack/react-query";
import { useMemo } from "react";

import { call, type ListGroup, type ListPlan, type ListThread } from "../../engine";
import { useSettings } from "../../settings";
import { currentMailProvider } from "../currentProvider";
import { useInbox } from "../inbox/inboxStore";
import { useLeaving } from "../inbox/leaving";
import { type MailboxContext, useMailboxContext } from "../mailbox";
import { threadListQuery } from "../queries/hooks";
import { accountScope, mailKeys } from "../queries/keys";
import { loadThread } from "../queries/threadMails";
import { threadsOfPages } from "../queries/threadPageCache";
import { useSearchStore } from "../search/searchStore";
import { DEBOUNCE_MS, useDebounced, useSearchOutcome } from "../search/useSearch";
import { useReminders } from "../stores/reminders";
import { type Thread, threadId } from "../types";

type Extra = "archive" | "sent" | "trash" | "spam" | "drafts";
const EXTRAS: readonly Extra[] = ["archive", "sent", "trash", "spam", "drafts"];

export interface ListModel {
  ids: string[];
  /** A search or label filter is on: the rows are its results. */
  searching: boolean;
  /** The free-text terms of the search, for the row marks. */
  terms: string[];
  serviceError: Error | null;
  bundle: string[];
  groups: ListGroup[];
  pending: boolean;
  reminderScope: string;
  threads: ReadonlyMap<string, Thread>;
  hasNextPage: boolean;
  fetchingNextPage: boolean;
  fetchNextPage: () => void;
  error: Error | null;
  retry: () => void;
}

export interface ListParams {
  view: string;
  browseFolder: string;
  subfolderId: string | null;
  /** The label filter, when one is on. */
  label: string | null;
}

/** The moment the list is built for; read when an input changes, not at every drawing. */
const clock = { now: () => Date.now() };

const targetsOf = (results: { data?: Thread; isPending: boolean }[]) => ({
  loaded: results.flatMap((r) => (r.data ? [r.data] : [])),
  pending: results.map((r) => r.isPending),
});

/** An extra list the view reads, or nothing while the view does not read it. */
function useExtraList(folder: Extra, plan: ListPlan, context: MailboxContext) {
  const enabled = plan.extras.includes(folder);
  // A search keeps the active mailbox's threads only, so it reads the lists of that mailbox
  // (the ones its index is fed from); the reminder views read every linked mailbox.
  const query = useInfiniteQuery({
    ...threadListQuery({ folder, allLinked: plan.mainSpansLinked }, context),
    enabled,
  });
  return enabled ? query.data : undefined;
}

/** Only the fields the list rules read: the whole summaries cost three times as much. */
export function listThread(thread: Thread): ListThread {
  return {
    id: thread.id,
    accountId: thread.accountId,
    lastActiveAt: thread.lastActiveAt,
    ...(thread.latestStatus ? { latestStatus: thread.latestStatus } : {}),
    ...(thread.latestLabels ? { latestLabels: thread.latestLabels } : {}),
    hasAttachments: thread.hasAttachments === true,
    ...(thread.searchSnippet ? { searchSnippet: thread.searchSnippet } : {}),
  };
}

export function useListModel({ view, browseFolder, subfolderId, label }: ListParams): ListModel {
  const context = useMailboxContext();
  const typed = useSearchStore((s) => s.query);
  const refine = useSearchStore((s) => s.refine);
  const settled = useDebounced(typed.trim(), DEBOUNCE_MS);
  const providerSearches = typeof currentMailProvider().searchThreads === "function";
  const plan = useMemo(
    () =>
      call("list.sources", {
        view,
        browseFolder,
        ...(subfolderId ? { subfolderId } : {}),
        ...(label ? { activeLabel: label } : {}),
        searchText: settled,
        providerSearches,
      }),
    [view, browseFolder, subfolderId, label, settled, providerSearches],
  );
  const search = useSearchOutcome(plan.searchActive ? plan.query : "", settled, refine);
  const main = useInfiniteQuery({
    ...threadListQuery(
      {
        folder: plan.mainFolder,
        allLinked: plan.mainSpansLinked,
        subfolder: plan.restrictToSubfolder ? subfolderId : null,
      },
      context,
    ),
    placeholderData: keepPreviousData,
  });
  // The extra lists are the same cached lists their folders show, so they share the folder's
  // infinite query (a plain query on the same key would write pages of another shape).
  const archive = useExtraList("archive", plan, context);
  const sent = useExtraList("sent", plan, context);
  const trash = useExtraList("trash", plan, context);
  const spam = useExtraList("spam", plan, context);
  const drafts = useExtraList("drafts", plan, context);

  const reminders = useReminders((s) => s.reminders);
  const pinned = useInbox((s) => s.pinnedThreadIds);
  const hideRead = useInbox((s) => s.hideRead);
  const bundleNewsletters = useInbox((s) => s.bundleNewsletters);
  const leaving = useLeaving((s) => s.ids);
  const waitingSortByUrgency = useSettings((s) => s.reminders.waitingSortByUrgency);
  const storedScope = useSettings((s) => s.reminders.mailboxScope);

  const mainData = main.data;

  // Reminder targets in no list are loaded one by one.
  const reminderView = view === "reminders" || view === "reminders-waiting";
  const extraLists = useMemo(
    () => [archive, sent, trash, spam, drafts].map(threadsOfPages),
    [archive, sent, trash, spam, drafts],
  );
  const known = useMemo(() => {
    const map = new Map<string, Thread>();
    for (const list of [threadsOfPages(mainData), ...extraLists]) {
      for (const thread of list ?? []) if (!map.has(thread.id)) map.set(thread.id, thread);
    }
    return map;
  }, [mainData, extraLists]);
  const missing = useMemo(() => {
    if (!reminderView) return [];
    const ids = new Set<string>();
    for (const r of reminders) {
      const active = r.state === "pending" || r.state === "returned";
      if (r.targetType === "thread" && active && !known.has(r.targetId)) ids.add(r.targetId);
    }
    return [...ids];
  }, [reminderView, reminders, known]);
  const scope = accountScope(context);
  const targets = useQueries({
    queries: missing.map((id) => ({
      queryKey: mailKeys.thread(id, scope),
      queryFn: () => loadThread(id),
      staleTime: 60_000,
      retry: 1,
    })),
    combine: targetsOf,
  });
  const { loaded } = targets;
  const loadingTargetIds = useMemo(
    () => missing.filter((_, i) => targets.pending[i]).map(threadId),
    [missing, targets.pending],
  );

  const built = useMemo(() => {
    const asList = (threads: Thread[] | undefined) =>
      (threads ?? []).filter((t) => !leaving.has(t.id)).map(listThread);
    const mainThreads = threadsOfPages(mainData);
    const lists = {
      main: mainThreads ? asList(mainThreads) : null,
      ...Object.fromEntries(EXTRAS.map((folder, i) => [folder, asList(extraLists[i])])),
      loaded: asList(loaded),
      hits: asList(search.hits),
    };
    return call("list.build", {
      view,
      searchActive: plan.searchActive,
      ...(plan.searchActive
        ? {
            refine,
            search: {
              matchedIds: search.matchedIds.map(threadId),
              snippetIds: [...search.snippets.keys()].map(threadId),
              terms: search.terms,
            },
          }
        : {}),
      lists,
      reminders,
      pinnedThreadIds: pinned.map(threadId),
      accounts: context.accounts,
      activeAccountId: context.activeAccountId,
      hideRead,
      bundleNewsletters,
      reminderMailboxScope: storedScope,
      waitingSortByUrgency,
      loadingTargetIds,
      now: clock.now(),
    });
  }, [
    view,
    plan.searchActive,
    refine,
    search,
    mainData,
    extraLists,
    loaded,
    leaving,
    reminders,
    pinned,
    hideRead,
    bundleNewsletters,
    storedScope,
    waitingSortByUrgency,
    context,
    loadingTargetIds,
  ]);

  const threads = useMemo(() => {
    const map = new Map(known);
    for (const thread of [...loaded, ...search.hits]) {
      if (!map.has(thread.id)) map.set(thread.id, thread);
    }
    // A match the index found shows where it was found.
    for (const [id, { snippet, source }] of search.snippets) {
      const thread = map.get(id);
      if (thread) {
        map.set(id, {
          ...thread,
          searchSnippet: snippet,
          ...(source ? { searchSnippetSource: source } : {}),
        });
      }
    }
    return map;
  }, [known, loaded, search.hits, search.snippets]);

  return {
    ids: built.ids,
    searching: plan.searchActive,
    terms: search.terms,
    serviceError: search.serviceError,
    bundle: built.bundle,
    groups: built.groups,
    pending: built.pending || main.isPending || search.pending,
    reminderScope: built.reminderScope,
    threads,
    // Results are what is loaded; scrolling them loads no further pages.
    hasNextPage: !plan.searchActive && main.hasNextPage,
    fetchingNextPage: main.isFetchingNextPage,
    fetchNextPage: () => void main.fetchNextPage(),
    error: main.error,
    retry: () => void main.refetch(),
  };
}
