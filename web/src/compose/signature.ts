// The plain text of the signature the active mailbox uses, for the composers' opening body.

import { useMemo } from "react";

import { call } from "../engine";
import { useAccounts, useSettings } from "../settings";
import type { Signature } from "./engineTypes";

export function useSignatureText(): string {
  const account = useSettings((s) => s.account);
  const activeAccountId = useAccounts((s) => s.activeAccountId);
  return useMemo(() => {
    const list: Signature[] = account.signatures;
    const mapped = account.defaultSignatureIdByMailbox?.[activeAccountId];
    const index = call("signatures.select", {
      ids: list.map((s) => s.id),
      ...(mapped ? { mapped } : {}),
      ...(account.defaultSignatureId ? { defaultId: account.defaultSignatureId } : {}),
    });
    const signature = index === null ? undefined : list[index];
    if (!signature) return "";
    return call("signatures.text", { signature, displayName: account.displayName });
  }, [account, activeAccountId]);
}

/** The body a composer opens with: the given text and, unless ruled out, the signature. */
export function openingBody(
  body: string,
  signatureText: string,
  forward: boolean,
  signatureOnSendOnly = false,
): string {
  return call("compose.initialBody", { body, signatureText, forward, signatureOnSendOnly });
}
