// Connecting a mailbox: the hand-off to the provider's sign-in and the first import that follows,
// each drawn as an overlay above everything while it lasts. In memory only.

import { create } from "zustand";

import type { MailProvider } from "../engine";
import { t } from "../i18n";

export interface OauthHandoff {
  provider: MailProvider;
}

export interface MailboxImport {
  provider: MailProvider;
  phase: string;
  /** 0..100 */
  progress: number;
  stats?: string;
}

export const IMPORT_FIRST_PROGRESS = 8;

interface ConnectState {
  oauthHandoff: OauthHandoff | null;
  mailboxImport: MailboxImport | null;
  openOauthHandoff: (provider: MailProvider) => void;
  closeOauthHandoff: () => void;
  openMailboxImport: (provider: MailProvider) => void;
  updateMailboxImport: (patch: Partial<MailboxImport>) => void;
  closeMailboxImport: () => void;
}

export const initialConnectFields = { oauthHandoff: null, mailboxImport: null } as const;

export const useConnectStore = create<ConnectState>()((set) => ({
  ...initialConnectFields,
  openOauthHandoff: (provider) => set({ oauthHandoff: { provider } }),
  closeOauthHandoff: () => set({ oauthHandoff: null }),
  openMailboxImport: (provider) =>
    set({
      oauthHandoff: null,
      mailboxImport: {
        provider,
        phase: t("onboarding.import.preparing"),
        progress: IMPORT_FIRST_PROGRESS,
      },
    }),
  updateMailboxImport: (patch) =>
    set((s) => (s.mailboxImport ? { mailboxImport: { ...s.mailboxImport, ...patch } } : {})),
  closeMailboxImport: () => set({ mailboxImport: null }),
}));

/** Store operations for code outside React. */
export const connecting = (): ConnectState => useConnectStore.getState();
