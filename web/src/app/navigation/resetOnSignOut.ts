// Leaving the main window (signing out, leaving the demo) forgets where it was: whoever comes in
// next starts in the inbox, not in the previous user's settings or thread.

import type { StoreApi } from "zustand";

import type { SessionState } from "../../session/SessionStore";

const inside = (state: SessionState): boolean => state.status === "authenticated" || state.demo;

/** Runs `reset` each time the session leaves the main window. Returns the unsubscribe. */
export function resetOnSignOut(session: StoreApi<SessionState>, reset: () => void): () => void {
  return session.subscribe((state, previous) => {
    if (inside(previous) && !inside(state)) reset();
  });
}
