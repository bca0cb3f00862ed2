// The cached thread lists as triage changes them ahead of the service: a thread taken out of
// every list of the account, read marks, and the threads a list shows right now.

import type { Query, QueryClient } from "@tanstack/react-query";

import { accountScope, listScope, mailKeys } from "../queries/keys";
import { cachedListThreads, editThreadPages, threadsOfPages } from "../queries/threadPageCache";
import type { Thread } from "../types";
import { markLeaving } from "./leaving";
import { holdThread } from "./removalHold";

/** Lists of the account: its own scope, and lists that span every linked mailbox. */
function ofAccount(scope: string) {
  return (query: Query) => {
    const listed = query.queryKey[2];
    return listed === scope || (typeof listed === "string" && listed.startsWith("all-linked:"));
  };
}

function mapLists(client: QueryClient, scope: string, change: (thread: Thread) => Thread | null) {
  editThreadPages(client, { predicate: ofAccount(scope) }, change);
}

/** Takes the thread out of every cached list of the account and holds it there. */
export function removeFromLists(client: QueryClient, threadId: string, scope = accountScope()) {
  holdThread(threadId);
  mapLists(client, scope, (thread) => (thread.id === threadId ? null : thread));
  // After the cache change, so its notifications are sent before the row is forgotten here.
  markLeaving(threadId);
}

/** Marks the thread read in every cached list of the account and in its own entry. */
export function markReadInLists(client: QueryClient, threadId: string, scope = accountScope()) {
  const read = (thread: Thread): Thread =>
    thread.id === threadId && thread.latestStatus !== "read"
      ? { ...thread, latestStatus: "read" }
      : thread;
  mapLists(client, scope, read);
  client.setQueryData<Thread>(mailKeys.thread(threadId, scope), (thread) =>
    thread ? read(thread) : thread,
  );
}

/** The threads of a folder's list as it is shown now (first page first). */
export function listedThreads(client: QueryClient, folder: string, scope = listScope(false)) {
  return threadsOfPages(client.getQueryData(mailKeys.threads(folder, scope, null))) ?? [];
}

/** A thread from any cached list of the account. */
export function cachedThread(client: QueryClient, threadId: string): Thread | undefined {
  const listed = cachedListThreads(client).find((thread) => thread.id === threadId);
  if (listed) return listed;
  return client
    .getQueriesData<Thread>({ queryKey: mailKeys.threadAll() })
    .map(([, thread]) => thread)
    .find((thread) => thread?.id === threadId);
}
