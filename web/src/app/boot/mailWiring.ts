// Mail follows the session: after every successful sign-in step (the start-up check, a login, a
// registration) the reminders are merged with the service's copy, and a mailbox that left the
// service's list takes the provider's session with it. Runs after the data owner check, so a
// different user's reminders are gone before the merge.

import type { StoreApi } from "zustand";

import { backendMailProvider, hydrateRemindersFromServer } from "../../mail";
import type { SessionState } from "../../session";

export function followSessionForMail(session: StoreApi<SessionState>): () => void {
  return session.subscribe((next, previous) => {
    const signedIn = next.status === "authenticated" && next.user !== null;
    if (signedIn && (previous.status !== "authenticated" || previous.user !== next.user)) {
      void hydrateRemindersFromServer();
    }
    const left = previous.connections.some(
      (old) => !next.connections.some((c) => c.id === old.id && c.provider === old.provider),
    );
    if (left) backendMailProvider().clearSessionAfterDisconnect();
  });
}
