// The account a guest adds to the demo from the account menu.

import type { Account } from "../../engine";
import type { NewAccount } from "../../settings/accounts/AccountsStore";

// The colours new accounts take in turn, as the engine gives them to linked mailboxes.
export const ACCOUNT_COLORS = ["#14b8a6", "#22d3ee", "#4ade80", "#f87171", "#facc15", "#a78bfa"];

/** The new account, or null when the address has no "@" (the form then does nothing). */
export function demoAccount(
  email: string,
  name: string,
  accounts: readonly Account[],
): NewAccount | null {
  const address = email.trim();
  if (!address.includes("@")) return null;
  const used = new Set(accounts.map((a) => a.color.trim().toLowerCase()));
  const displayName = name.trim() || address.slice(0, address.indexOf("@"));
  return {
    email: address,
    displayName,
    color: ACCOUNT_COLORS.find((c) => !used.has(c)) ?? ACCOUNT_COLORS[0]!,
  };
}
