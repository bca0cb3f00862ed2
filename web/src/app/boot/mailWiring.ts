// Mail follows the session: after every successful sign-in step (the start-up check, a login, a
// registration) the reminders are merged with the service's copy, and a mailbox that left the
// service's list takes the provider's session with it. Runs after the data owner check, so a
// different user's reminders are gone before the merge.

import type { StoreApi } from "zustand";

import { pendingSendCount, resumeWaitingSends } from "../../compose/send";
import { backendMailProvider, hydrateRemindersFromServer } from "../../mail";
import type { SessionState } from "../../session";
import { registerWorkInProgress } from "../update/workInProgress";

/**
 * Sends waiting at the last exit go out (or are offered) once the session is known, so they use
 * the right mailbox; while any send waits, an update installs at the next start instead.
 */
function resumeSendsWithSession(session: StoreApi<SessionState>): () => void {
  registerWorkInProgress("send-queue", () => pendingSendCount() > 0);
  const settled = (s: SessionState) => s.status === "authenticated" || s.status === "guest";
  let resumed = false;
  const resume = (s: SessionState) => {
    if (resumed || !settled(s)) return;
    resumed = true;
    void resumeWaitingSends();
  };
  resume(session.getState());
  return session.subscribe(resume);
}

export function followSessionForMail(session: StoreApi<SessionState>): () => void {
  const stopResume = resumeSendsWithSession(session);
  const stop = session.subscribe((next, previous) => {
    const signedIn = next.status === "authenticated" && next.user !== null;
    if (signedIn && (previous.status !== "authenticated" || previous.user !== next.user)) {
      void hydrateRemindersFromServer();
    }
    const left = previous.connections.some(
      (old) => !next.connections.some((c) => c.id === old.id && c.provider === old.provider),
    );
    if (left) backendMailProvider().clearSessionAfterDisconnect();
  });
  return () => {
    stopResume();
    stop();
  };
}
