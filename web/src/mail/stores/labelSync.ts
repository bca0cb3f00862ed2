// The service's category list (the labels and folders of the user's mailboxes) and the label
// sync that follows it while the sidebar shows.

import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import { call } from "../../engine";
import * as api from "../../service/api";
import { queryKey } from "../../service/queryKeys";
import type { ServiceCategory } from "../../service/records";
import { useSessionStore } from "../../session";
import { activeAccountOf, useAccounts } from "../../settings";
import { labelsStore } from "./labels";

/** Changes when a mailbox is connected or disconnected, so the list is read again. */
function connectionsSignature(connections: { provider: string; id?: string; email: string }[]) {
  return connections
    .map((c) => `${c.provider}:${c.id ?? c.email}`)
    .sort()
    .join("|");
}

export function useCategories() {
  const authenticated = useSessionStore((s) => s.status === "authenticated");
  const signature = useSessionStore((s) => connectionsSignature(s.connections));
  return useQuery({
    queryKey: queryKey("categories-list", signature),
    queryFn: ({ signal }) => api.listCategories(signal),
    enabled: authenticated,
    staleTime: 30_000,
    refetchInterval: 60_000,
    refetchOnWindowFocus: true,
  });
}

/** The labels become the categories' paths for the active mailbox, less what the user deleted. */
export function syncLabels(categories: ServiceCategory[], connectionId: string): void {
  const { removedLabels, replaceLabels } = labelsStore().getState();
  replaceLabels(
    call("labels.fromCategories", {
      categories,
      ...(connectionId ? { connectionId } : {}),
      removed: removedLabels,
    }),
  );
}

/** Keeps the labels in step with the categories of the active mailbox. */
export function useLabelSync(): void {
  const { data: categories } = useCategories();
  const connectionId = useAccounts((s) => activeAccountOf(s)?.providerConnectionId ?? "");
  useEffect(() => {
    if (categories) syncLabels(categories, connectionId);
  }, [categories, connectionId]);
}

/** Creates a label (as typed) in the user's mailboxes; the category list is read again after. */
export function useCreateLabel() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (path: string) => api.createCategory(path),
    onSuccess: () => client.invalidateQueries({ queryKey: queryKey("categories-list") }),
  });
}
