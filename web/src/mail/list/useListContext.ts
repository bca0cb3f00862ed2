// The triage context of the shown list: actions read the view, the rows as drawn and the
// selection at the moment they run, so a key pressed right after another sees the new state.

import { useQueryClient } from "@tanstack/react-query";
import { useLayoutEffect, useMemo, useRef } from "react";

import type { TriageContext } from "../inbox/context";

interface Props {
  view: string;
  folder: string;
  selectedThreadId: string | null;
  onSelect: (id: string | null) => void;
}

export function useListContext(
  props: Props,
  shownIds: readonly string[],
  selectable: readonly string[],
): TriageContext & { selectableIds: () => readonly string[] } {
  const client = useQueryClient();
  const latest = useRef({ ...props, shownIds, selectable });
  // Before the browser paints, so a key pressed after this render sees these props.
  useLayoutEffect(() => {
    latest.current = { ...props, shownIds, selectable };
  });
  return useMemo(
    () => ({
      client,
      get view() {
        return latest.current.view;
      },
      get folder() {
        return latest.current.folder;
      },
      visibleIds: () => [...latest.current.shownIds],
      selectableIds: () => latest.current.selectable,
      selectedThreadId: () => latest.current.selectedThreadId,
      selectThread: (id: string | null) => {
        latest.current = { ...latest.current, selectedThreadId: id };
        latest.current.onSelect(id);
      },
    }),
    [client],
  );
}
