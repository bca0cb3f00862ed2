// The sidebar's numbers as the lists show them: the inbox badge (no snoozed threads, no bundled
// newsletters, the read toggle applied), VIP, drafts and spam, the reminder badges and the label
// tree with a count per path. The same inbox count titles the window.

import { useInfiniteQuery, useQueries } from "@tanstack/react-query";
import { useMemo } from "react";

import { call, type SidebarCounts } from "../../engine";
import { useInbox } from "../inbox/inboxStore";
import { useMailboxContext } from "../mailbox";
import { threadListQuery } from "../queries/hooks";
import { accountScope, mailKeys } from "../queries/keys";
import { loadThread } from "../queries/threadMails";
import { threadsOfPages } from "../queries/threadPageCache";
import { useLabels } from "../stores/labels";
import { useReminders } from "../stores/reminders";
import { type Thread, threadId } from "../types";
import { listThread } from "./useListModel";

const listOf = (data: unknown) => threadsOfPages(data)?.map(listThread);

/** The moment the counts are made for; read when an input changes. */
const clock = { now: () => Date.now() };

export function useSidebarCounts(): SidebarCounts {
  const context = useMailboxContext();
  const inbox = useInfiniteQuery(threadListQuery({ folder: "inbox" }, context));
  const drafts = useInfiniteQuery(threadListQuery({ folder: "drafts" }, context));
  const spam = useInfiniteQuery(threadListQuery({ folder: "spam" }, context));
  const reminders = useReminders((s) => s.reminders);
  const labels = useLabels((s) => s.labels);
  const pinned = useInbox((s) => s.pinnedThreadIds);
  const hideRead = useInbox((s) => s.hideRead);
  const bundleNewsletters = useInbox((s) => s.bundleNewsletters);
  const inboxData = inbox.data;
  const draftsData = drafts.data;
  const spamData = spam.data;
  const args = useMemo(() => {
    const main = listOf(inboxData) ?? null;
    const listed = [...(main ?? []), ...(listOf(draftsData) ?? []), ...(listOf(spamData) ?? [])];
    return {
      view: "inbox",
      lists: { main },
      reminders,
      pinnedThreadIds: pinned.map(threadId),
      accounts: context.accounts,
      activeAccountId: context.activeAccountId,
      hideRead,
      bundleNewsletters,
      now: clock.now(),
      labels,
      drafts: listOf(draftsData) ?? [],
      spam: listOf(spamData) ?? [],
      knownThreads: listed,
    };
  }, [
    inboxData,
    draftsData,
    spamData,
    reminders,
    labels,
    pinned,
    hideRead,
    bundleNewsletters,
    context,
  ]);
  // The counts over the lists name the reminder targets in none of them; those are loaded one by
  // one and counted in a second pass, so the badges hold every target.
  const listedCounts = useMemo(() => call("list.counts", args), [args]);
  const scope = accountScope(context);
  const targets = useQueries({
    queries: listedCounts.missingTargets.map((id) => ({
      queryKey: mailKeys.thread(id, scope),
      queryFn: () => loadThread(id),
      staleTime: 60_000,
      retry: 1,
    })),
    combine: loadedTargets,
  });
  return useMemo(
    () =>
      targets.length === 0
        ? listedCounts
        : call("list.counts", {
            ...args,
            knownThreads: [...args.knownThreads, ...targets.map(listThread)],
          }),
    [args, listedCounts, targets],
  );
}

/** The loaded targets; a stable empty list while none is. */
const NONE: Thread[] = [];
function loadedTargets(results: { data?: Thread }[]): Thread[] {
  const loaded = results.flatMap((r) => (r.data ? [r.data] : []));
  return loaded.length === 0 ? NONE : loaded;
}
