// Keeps the client's accounts in step with the service's mailbox connections. The rules are the
// engine's; this file feeds it the current lists and writes back only what changed.

import { useEffect } from "react";

import { call, mailConnection, type MailProvider, randomBase36 } from "../../engine";
import type { Connection } from "../../service/records";
import { useSessionStore } from "../../session";
import { settingsStore, useSettings } from "../SettingsStore";
import { accountsStore } from "./AccountsStore";

/**
 * A mailbox that came back from the provider's sign-in counts as pending until the next
 * synchronisation has run over the connection list.
 */
export function markProviderPending(provider: MailProvider): void {
  settingsStore()
    .getState()
    .setIntegrations({ realProvider: `${provider}-pending` });
}

/** One synchronisation run over `connections`; safe to repeat. */
export function runAccountSync(connections: readonly Connection[]): void {
  if (connections.length === 0) return;
  const settings = settingsStore().getState();
  const { accounts, activeAccountId, replaceAccounts } = accountsStore().getState();
  const result = call("accounts.sync", {
    accounts,
    activeAccountId,
    connections: connections.map(mailConnection),
    realProvider: settings.integrations.realProvider,
    identity: { email: settings.account.email, displayName: settings.account.displayName },
    now: Date.now(),
    random: randomBase36(4 * connections.length),
  });
  if (result.changed) {
    replaceAccounts({ accounts: result.accounts, activeAccountId: result.activeAccountId });
  }
  if (result.realProvider !== settings.integrations.realProvider) {
    settings.setIntegrations({ realProvider: result.realProvider });
  }
  const { email, displayName } = result.identity;
  if (email !== settings.account.email || displayName !== settings.account.displayName) {
    settings.setAccount({ email, displayName });
  }
}

/**
 * Runs the synchronisation while signed in with at least one connection, and again whenever the
 * list or the settings identity changes.
 */
export function useAccountSync(): void {
  const authenticated = useSessionStore((s) => s.status === "authenticated");
  const connections = useSessionStore((s) => s.connections);
  const email = useSettings((s) => s.account.email);
  const displayName = useSettings((s) => s.account.displayName);
  useEffect(() => {
    if (!authenticated || connections.length === 0) return;
    try {
      runAccountSync(connections);
    } catch (error) {
      // A rule that refuses leaves the accounts as they were; the next change tries again.
      console.warn("[tarvel] accounts bijwerken faalde", error);
    }
  }, [authenticated, connections, email, displayName]);
}
