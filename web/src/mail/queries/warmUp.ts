// After sign-in or a change of the active account, the first pages of the standard folders (and
// of the Outlook folders below them) are loaded in the background, two at a time, so switching
// folders shows mail at once. Failures are ignored; a change of the inputs stops what is left.

import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { call } from "../../engine";
import { readOutlookFolderTree } from "../../service/api";
import { activeConnectionId, useMailboxContext } from "../mailbox";
import type { OutlookFolderNode } from "../types";
import { FRESH_MS, threadListQuery } from "./hooks";
import { mailKeys } from "./keys";

const WARM_UP_DELAY_MS = 3_000;
const PARALLEL = 2;
const STANDARD = ["inbox", "sent", "drafts", "archive", "trash", "spam"];

/** The folder tree of the active Outlook mailbox; refetched every 2 s while it is rebuilt. */
export function useOutlookFolderTree() {
  const context = useMailboxContext();
  const connectionId = activeConnectionId(context) ?? "";
  const active = context.accounts.find((a) => a.id === context.activeAccountId);
  const outlook = context.connections.some(
    (c) => c.id === connectionId && c.provider === "outlook",
  );
  return useQuery({
    queryKey: mailKeys.folderTree(connectionId),
    queryFn: () => readOutlookFolderTree(connectionId),
    enabled:
      context.authenticated &&
      connectionId !== "" &&
      (outlook || active?.providerType === "outlook"),
    staleTime: FRESH_MS.tree,
    refetchInterval: (query) => (query.state.data?.refreshing ? 2_000 : false),
  });
}

/** Depth first: the nodes that can be listed with a subfolder restriction. */
function subfolderNodes(nodes: unknown[]): { folder: string; subfolder: string }[] {
  const out: { folder: string; subfolder: string }[] = [];
  for (const node of nodes as OutlookFolderNode[]) {
    const id = node.graphFolderIdForFilter;
    if (id && call("mail.acceptsSubfolderRestriction", { folder: node.listFolder })) {
      out.push({ folder: node.listFolder, subfolder: id });
    }
    out.push(...subfolderNodes(Array.isArray(node.children) ? node.children : []));
  }
  return out;
}

async function runLoads(jobs: (() => Promise<unknown>)[], stopped: () => boolean) {
  let next = 0;
  const worker = async () => {
    while (!stopped() && next < jobs.length) {
      const job = jobs[next++];
      await job?.().catch(() => undefined);
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
}

export function useWarmUp(): void {
  const client: QueryClient = useQueryClient();
  const context = useMailboxContext();
  const tree = useOutlookFolderTree().data;
  useEffect(() => {
    let stopped = false;
    const timer = setTimeout(() => {
      const lists = [
        ...STANDARD.map((folder) => ({ folder, subfolder: null as string | null })),
        ...subfolderNodes(tree?.folders ?? []),
      ];
      const jobs = lists.map(
        (list) => () => client.prefetchInfiniteQuery(threadListQuery(list, context)),
      );
      void runLoads(jobs, () => stopped);
    }, WARM_UP_DELAY_MS);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [client, context.activeAccountId, context.authenticated, tree]); // eslint-disable-line react-hooks/exhaustive-deps
}
