// What the mail code reads about the user's mailboxes at the moment of a call: the accounts, the
// service's connections, the pending provider and whether a user is signed in.

import { useMemo } from "react";

import { type Account, call, type MailConnection, mailConnection } from "../engine";
import { getSessionToken } from "../service/sessionToken";
import { useSessionStore } from "../session";
import { accountsStore, settingsStore, useAccounts, useSettings } from "../settings";

export interface MailboxContext {
  accounts: Account[];
  activeAccountId: string;
  connections: MailConnection[];
  realProvider: string;
  authenticated: boolean;
  /** A guest who chose the demo. */
  demo: boolean;
}

export function mailboxContext(): MailboxContext {
  const { accounts, activeAccountId } = accountsStore().getState();
  const session = useSessionStore.getState();
  return {
    accounts,
    activeAccountId,
    connections: session.connections.map(mailConnection),
    realProvider: settingsStore().getState().integrations.realProvider,
    authenticated: session.status === "authenticated",
    demo: session.demo,
  };
}

/** The active account's mailbox connection id, when it has one. */
export function activeConnectionId(context = mailboxContext()): string | undefined {
  const active = context.accounts.find((a) => a.id === context.activeAccountId);
  return active?.providerConnectionId || undefined;
}

export function mailCredentials(context = mailboxContext()) {
  const { accounts, activeAccountId, connections, realProvider } = context;
  return call("mail.credentials", { accounts, activeAccountId, connections, realProvider });
}

export function sessionToken(): string | null {
  return getSessionToken();
}

/** The same context for React: a change of any part draws again. */
export function useMailboxContext(): MailboxContext {
  const accounts = useAccounts((s) => s.accounts);
  const activeAccountId = useAccounts((s) => s.activeAccountId);
  const sessionConnections = useSessionStore((s) => s.connections);
  const authenticated = useSessionStore((s) => s.status === "authenticated");
  const realProvider = useSettings((s) => s.integrations.realProvider);
  const demo = useSessionStore((s) => s.demo);
  return useMemo(
    () => ({
      accounts,
      activeAccountId,
      connections: sessionConnections.map(mailConnection),
      realProvider,
      authenticated,
      demo,
    }),
    [accounts, activeAccountId, sessionConnections, realProvider, authenticated, demo],
  );
}
