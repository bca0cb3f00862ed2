// The mailbox accent: the active account's colour, published for the whole interface as
// --tarvel-mailbox-accent.

import { useEffect } from "react";

import { activeAccountOf, useAccounts } from "../../settings/accounts/AccountsStore";

export const DEFAULT_ACCENT = "#14b8a6";

export function mailboxAccent(color: string | null | undefined): string {
  const trimmed = (color ?? "").trim();
  return trimmed === "" ? DEFAULT_ACCENT : trimmed;
}

/** The colour of the active account (the first account when none is active). */
export function useActiveAccountColor(): string | null {
  return useAccounts((state) => activeAccountOf(state)?.color ?? null);
}

export function useMailboxAccent(): void {
  const accent = mailboxAccent(useActiveAccountColor());
  useEffect(() => {
    document.documentElement.style.setProperty("--tarvel-mailbox-accent", accent);
  }, [accent]);
}
