// What a send reads of the user's setup at the moment it runs: the mailbox, the user's own
// addresses, the signature and the settings that steer the flow.

import { call } from "../../engine";
import { getLocale } from "../../i18n";
import { accountsStore, sanitizeSignatureHtml, settingsStore } from "../../settings";

export function activeAccountId(): string {
  return accountsStore().getState().activeAccountId;
}

/** Whether the mailbox sent from is an Outlook one (its service attaches forwarded originals). */
export function sendsFromOutlook(connectionId?: string): boolean {
  const { accounts, activeAccountId: active } = accountsStore().getState();
  const account =
    accounts.find((a) => connectionId && a.providerConnectionId === connectionId) ??
    accounts.find((a) => a.id === active);
  if (account?.providerType) return account.providerType === "outlook";
  return settingsStore().getState().integrations.realProvider === "outlook";
}

export function ownAddresses(): string[] {
  const emails = accountsStore()
    .getState()
    .accounts.map((a) => a.email);
  return [...emails, settingsStore().getState().account.email].filter(Boolean);
}

export interface SignatureForms {
  text: string;
  html: string;
  /** Its embedded pictures (the logo, an image signature), sent as inline parts. */
  images: { contentId: string; mimeType: string; base64: string }[];
}

/** The text and HTML of the signature the mailbox uses, or none. */
export function signatureForms(): SignatureForms | undefined {
  const { account } = settingsStore().getState();
  const signatures = account.signatures ?? [];
  const index = call("signatures.select", {
    ids: signatures.map((s) => s.id),
    ...(account.defaultSignatureIdByMailbox?.[activeAccountId()]
      ? { mapped: account.defaultSignatureIdByMailbox[activeAccountId()] }
      : {}),
    ...(account.defaultSignatureId ? { defaultId: account.defaultSignatureId } : {}),
  });
  const signature = index === null ? undefined : signatures[index];
  if (!signature) return undefined;
  const args = { signature, displayName: account.displayName };
  // Stored signatures were cleaned when edited; one that came from elsewhere is cleaned here.
  const html = sanitizeSignatureHtml(call("signatures.html", args));
  const moved = call("signatures.inlineImages", { html, stamp: `sig-${Date.now()}` });
  return { text: call("signatures.text", args), html: moved.html, images: moved.images };
}

export const language = (): "nl" | "en" => getLocale();

export function undoWindowMs(): number {
  return settingsStore().getState().compose.undoSendMs;
}

export function warnOnReplyAll(): boolean {
  return settingsStore().getState().privacy.warnOnReplyAll !== false;
}

/** A missing audio section counts as enabled. */
export function sendSoundOn(): boolean {
  return settingsStore().getState().audio?.send !== false;
}
