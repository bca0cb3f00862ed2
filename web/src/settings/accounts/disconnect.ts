// Disconnecting a mailbox from the settings screen: ask, delete the connection at the service,
// bring the local accounts and the provider setting in line, drop cached mail and calendar data.

import { call, mailConnection } from "../../engine";
import type { Connection } from "../../service/records";
import { useSessionStore } from "../../session";
import { appQueryClient } from "../../storage/queryCache/queryClient";
import { toasts } from "../../toast/ToastStore";
import { settingsStore } from "../SettingsStore";
import { accountsStore } from "./AccountsStore";

const STARTED_MS = 2200;
const DONE_MS = 3500;
const FAILED_MS = 5200;

/** Asks the user; resolves true only on an explicit confirmation. */
export type Confirm = (message: string) => Promise<boolean>;

export function disconnectQuestion(label: string): string {
  return `${label} loskoppelen? Tarvel stopt met synchroniseren van deze mailbox; je kunt later opnieuw koppelen.`;
}

/** Disconnects `connection` after confirmation; true when it was disconnected. */
export async function disconnectMailbox(
  connection: Connection & { id: string },
  confirm: Confirm,
): Promise<boolean> {
  const label = call("accounts.connectionLabel", { connection: mailConnection(connection) });
  if (!(await confirm(disconnectQuestion(label)))) return false;
  toasts.push({ message: `${label} loskoppelen…`, durationMs: STARTED_MS });
  const session = useSessionStore.getState();
  try {
    await session.removeConnectionById(connection.id);
    const remaining = useSessionStore.getState().connections;
    const accounts = accountsStore().getState();
    const settings = settingsStore().getState();
    const result = call("accounts.afterDisconnect", {
      accounts: accounts.accounts,
      activeAccountId: accounts.activeAccountId,
      ...(connection.id === undefined ? {} : { connectionId: connection.id }),
      connection: { provider: connection.provider, email: connection.email },
      remaining: remaining.map(mailConnection),
      realProvider: settings.integrations.realProvider,
    });
    accounts.replaceAccounts({
      accounts: result.accounts,
      activeAccountId: result.activeAccountId,
    });
    if (result.realProvider !== settings.integrations.realProvider) {
      settings.setIntegrations({ realProvider: result.realProvider });
    }
    const queryClient = appQueryClient();
    await Promise.all([
      queryClient.invalidateQueries({ queryKey: ["threads"] }),
      queryClient.invalidateQueries({ queryKey: ["calendar"] }),
    ]);
    toasts.push({ message: `${label} losgekoppeld.`, durationMs: DONE_MS });
    return true;
  } catch (error) {
    await useSessionStore
      .getState()
      .refreshConnections()
      .catch(() => undefined);
    const message = error instanceof Error ? error.message : String(error);
    toasts.push({
      message: call("mail.errorText", { message, fallback: "Loskoppelen mislukt" }),
      durationMs: FAILED_MS,
    });
    return false;
  }
}
