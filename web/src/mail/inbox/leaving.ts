// Rows taken out of the lists by triage, for the moment until the query cache's own change has
// reached the screen: the list leaves them out in the same render that moves the selection, so
// the row is gone within a frame of the key.

import { create } from "zustand";

export const useLeaving = create<{ ids: ReadonlySet<string> }>(() => ({ ids: new Set() }));

function change(id: string, leaving: boolean): void {
  const ids = new Set(useLeaving.getState().ids);
  if (leaving) ids.add(id);
  else ids.delete(id);
  useLeaving.setState({ ids });
}

/** Hidden now; forgotten after the cache's notifications, which run in an earlier timer task. */
export function markLeaving(id: string): void {
  change(id, true);
  setTimeout(() => change(id, false), 0);
}
