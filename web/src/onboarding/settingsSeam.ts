// Where the OAuth round trip touches the settings record: a mailbox that comes back marks its
// provider as pending until the account synchronisation has run.

import type { MailProvider } from "../engine";
import { settingsStore } from "../settings/SettingsStore";

export function markProviderPending(provider: MailProvider): void {
  settingsStore()
    .getState()
    .setIntegrations({ realProvider: `${provider}-pending` });
}
