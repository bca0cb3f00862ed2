// Where the OAuth round trip touches the settings record: a mailbox that comes back marks its
// provider as pending until the account synchronisation has run.

import { settingsStore } from "../../settings/SettingsStore";
import type { MailProviderKind } from "../ui/UiStore";

export function markProviderPending(provider: MailProviderKind): void {
  settingsStore()
    .getState()
    .setIntegrations({ realProvider: `${provider}-pending` });
}
