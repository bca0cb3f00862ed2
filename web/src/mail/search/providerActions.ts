// Deep search and attachment indexing through the provider of the active mailbox. A provider
// without them, or no mailbox connection, fails with a notice that says so; nothing is lost.

import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { useT } from "../../i18n";
import { queryKey } from "../../service/queryKeys";
import { toasts } from "../../toast/ToastStore";
import { currentMailProvider } from "../currentProvider";
import { activeConnectionId, useMailboxContext } from "../mailbox";
import { mailKeys } from "../queries/keys";
import { searchStore, useSearchStore } from "./searchStore";

const DEEP_LIMIT = 50;
const BACKFILL_LIMIT = 200;
const NOTICE_MS = 5000;

export type RunState = { kind: "idle" } | { kind: "running" } | { kind: "done"; count: number };

export function useProviderActions() {
  const t = useT();
  const client = useQueryClient();
  const connectionId = activeConnectionId(useMailboxContext());
  const [deep, setDeep] = useState<RunState>({ kind: "idle" });
  const [backfill, setBackfill] = useState<RunState>({ kind: "idle" });
  const backfilled = useSearchStore((s) => s.backfilled);

  const fail = (error: unknown) =>
    toasts.push({
      message: error instanceof Error ? error.message : String(error),
      durationMs: NOTICE_MS,
    });

  const deepSearch = async (text: string) => {
    const provider = currentMailProvider();
    setDeep({ kind: "running" });
    try {
      if (!provider.searchThreadsDeep) throw new Error(t("search.error.noDeep"));
      if (!connectionId) throw new Error(t("search.error.noConnection"));
      const found = await provider.searchThreadsDeep(text.trim(), {
        connectionId,
        limit: DEEP_LIMIT,
      });
      setDeep({ kind: "done", count: found.length });
      void client.invalidateQueries({ queryKey: queryKey("mail-search") });
      void client.invalidateQueries({ queryKey: mailKeys.threadsAll() });
    } catch (error) {
      setDeep({ kind: "idle" });
      fail(error);
    }
  };

  const indexAttachments = async () => {
    const provider = currentMailProvider();
    setBackfill({ kind: "running" });
    try {
      if (!provider.backfillAttachmentText) throw new Error(t("search.error.noBackfill"));
      if (!connectionId) throw new Error(t("search.error.noConnection"));
      const { extracted } = await provider.backfillAttachmentText({
        connectionId,
        limit: BACKFILL_LIMIT,
      });
      searchStore().addBackfilled(extracted);
      setBackfill({ kind: "done", count: extracted });
      void client.invalidateQueries({ queryKey: queryKey("mail-search") });
    } catch (error) {
      setBackfill({ kind: "idle" });
      fail(error);
    }
  };

  return { deep, backfill, backfilled, deepSearch, indexAttachments, connectionId };
}
