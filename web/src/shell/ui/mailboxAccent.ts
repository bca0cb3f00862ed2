// The mailbox accent: the active account's colour, published for the whole interface as
// --tarvel-mailbox-accent.

import { useEffect } from "react";

export const DEFAULT_ACCENT = "#14b8a6";

export function mailboxAccent(color: string | null | undefined): string {
  const trimmed = (color ?? "").trim();
  return trimmed === "" ? DEFAULT_ACCENT : trimmed;
}

/**
 * Seam for the accounts store: the colour of the active account (the first account when none is
 * active). Until accounts exist there is no colour, which gives the default accent.
 */
export function useActiveAccountColor(): string | null {
  return null;
}

export function useMailboxAccent(): void {
  const accent = mailboxAccent(useActiveAccountColor());
  useEffect(() => {
    document.documentElement.style.setProperty("--tarvel-mailbox-accent", accent);
  }, [accent]);
}
