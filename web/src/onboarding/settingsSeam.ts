// Where the OAuth round trip touches the settings record: a mailbox that comes back marks its
// provider as pending until the account synchronisation has run.

import type { MailProviderKind } from "../app/navigation/UiStore";
import { settingsStore } from "../settings/SettingsStore";

export function markProviderPending(provider: MailProviderKind): void {
  settingsStore()
    .getState()
    .setIntegrations({ realProvider: `${provider}-pending` });
}
