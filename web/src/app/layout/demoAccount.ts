// The account a guest adds to the demo from the account menu.

import { type Account, call } from "../../engine";
import type { NewAccount } from "../../settings/accounts/AccountsStore";

/** The new account, or null when the address has no "@" (the form then does nothing). */
export function demoAccount(
  email: string,
  name: string,
  accounts: readonly Account[],
): NewAccount | null {
  const address = email.trim();
  if (!address.includes("@")) return null;
  const displayName = name.trim() || address.slice(0, address.indexOf("@"));
  return {
    email: address,
    displayName,
    // The colour linked mailboxes get too: the first one no account uses yet.
    color: call("accounts.freeColor", { accounts: [...accounts], activeAccountId: "" }),
  };
}
