// The sidebar's numbers as the lists show them: the inbox badge (no snoozed threads, no bundled
// newsletters, the read toggle applied), VIP, drafts and spam, the reminder badges and the label
// tree with a count per path. The same inbox count titles the window.

import { useInfiniteQuery } from "@tanstack/react-query";
import { useMemo } from "react";

import { call, type SidebarCounts } from "../../engine";
import { useInbox } from "../inbox/inboxStore";
import { useMailboxContext } from "../mailbox";
import { threadListQuery } from "../queries/hooks";
import { threadsOfPages } from "../queries/threadPageCache";
import { useLabels } from "../stores/labels";
import { useReminders } from "../stores/reminders";
import { threadId } from "../types";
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
  return useMemo(() => {
    const main = listOf(inboxData) ?? null;
    return call("list.counts", {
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
      knownThreads: [...(main ?? []), ...(listOf(draftsData) ?? []), ...(listOf(spamData) ?? [])],
    });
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
}
