// Seam for the settings record: `integrations.realProvider` becomes "gmail-pending" or
// "outlook-pending" when a mailbox comes back from the OAuth round trip. The settings store does
// not exist yet; it takes this over.

import type { MailProviderKind } from "../ui/UiStore";

export function markProviderPending(_provider: MailProviderKind): void {
  // Intentionally empty until the settings record exists.
}

/**
 * Seam for the accounts store: keeps the client's accounts in step with the connections while
 * the connection gate is shown. Empty until the accounts store exists.
 */
export function syncAccountsFromConnections(): void {
  // Intentionally empty until the accounts store exists.
}
