// What the mail rules read of the rest of the app: the accounts, the active one, the service's
// connections, the pending provider setting and whether a user is signed in.

import { useStore } from "zustand";

import { call, mailConnection } from "../../engine";
import { useSessionStore } from "../../session";
import { accountsStore, settingsStore } from "../../settings";

export function mailContext() {
  const { accounts, activeAccountId } = accountsStore().getState();
  const session = useSessionStore.getState();
  return {
    accounts,
    activeAccountId,
    connections: session.connections.map(mailConnection),
    realProvider: settingsStore().getState().integrations.realProvider,
    authenticated: session.status === "authenticated",
  };
}

/** "backend" or "demo", decided by the engine at every call. */
export function providerChoice(): "backend" | "demo" {
  const { realProvider, accounts, authenticated } = mailContext();
  return call("mail.provider", { realProvider, accounts, authenticated });
}

/** The mailbox the active account reads: its kind, the session key and the connection id. */
export function mailCredentials() {
  const { accounts, activeAccountId, connections, realProvider } = mailContext();
  const credentials = call("mail.credentials", {
    accounts,
    activeAccountId,
    connections,
    realProvider,
  });
  const active = accounts.find((a) => a.id === activeAccountId);
  return { ...credentials, connectionId: active?.providerConnectionId ?? "" };
}

/** Draws again when anything the provider choice or the credentials read has changed. */
export function useMailContextChanges(): void {
  useStore(accountsStore(), (s) => s.accounts);
  useStore(accountsStore(), (s) => s.activeAccountId);
  useStore(settingsStore(), (s) => s.integrations.realProvider);
  useSessionStore((s) => s.connections);
  useSessionStore((s) => s.status);
}
