// After every successful sign-in step (the start-up check, a login, a registration) the reminders
// are merged with the service's copy. Runs after the data owner check, so a different user's
// reminders are gone before the merge.

import type { StoreApi } from "zustand";

import { hydrateRemindersFromServer } from "../../mail";
import type { SessionState } from "../../session";

export function hydrateRemindersOnSignIn(session: StoreApi<SessionState>): () => void {
  return session.subscribe((next, previous) => {
    const signedIn = next.status === "authenticated" && next.user !== null;
    if (signedIn && (previous.status !== "authenticated" || previous.user !== next.user)) {
      void hydrateRemindersFromServer();
    }
  });
}
