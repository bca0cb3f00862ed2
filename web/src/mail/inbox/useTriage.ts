// The triage context of the shown list for React: the latest view, folder and selection are read
// at the moment an action runs, so a key pressed right after another sees the new selection.

import { useQueryClient } from "@tanstack/react-query";
import { useLayoutEffect, useMemo, useRef } from "react";

import type { TriageContext } from "./context";
import { listedThreads } from "./lists";
import { shownIds } from "./shown";

export interface TriageProps {
  view: string;
  folder: string;
  selectedThreadId: string | null;
  onSelect: (id: string | null) => void;
}

export function useTriage(props: TriageProps): TriageContext {
  const client = useQueryClient();
  const latest = useRef(props);
  // Before the browser paints, so a key pressed after this render sees these props.
  useLayoutEffect(() => {
    latest.current = props;
  });
  return useMemo<TriageContext>(
    () => ({
      client,
      get view() {
        return latest.current.view;
      },
      get folder() {
        return latest.current.folder;
      },
      visibleIds: () => [
        ...(shownIds() ?? listedThreads(client, latest.current.folder).map((t) => t.id)),
      ],
      // The selection as last chosen here, before React has drawn it.
      selectedThreadId: () => latest.current.selectedThreadId,
      selectThread: (id) => {
        latest.current = { ...latest.current, selectedThreadId: id };
        latest.current.onSelect(id);
      },
    }),
    [client],
  );
}
