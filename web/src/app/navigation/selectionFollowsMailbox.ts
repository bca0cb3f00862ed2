// The open thread and the active mailbox agree: a thread of another loaded mailbox (opened
// through a link) makes that mailbox active, and switching mailboxes closes a thread of the
// previous one. The rule itself is a pure function; the hook applies it on every change.

import { useEffect } from "react";

import { type Account, call } from "../../engine";
import { inboxStore } from "../../mail";
import { useSessionStore } from "../../session";
import { accountsStore } from "../../settings";
import { useUiStore } from "./UiStore";

export type FollowStep =
  { kind: "none" } | { kind: "clear" } | { kind: "activate"; accountId: string };

export function followStep(input: {
  accounts: readonly Account[];
  activeAccountId: string;
  connectionIds: readonly string[];
  threadId: string | null;
  accountChanged: boolean;
}): FollowStep {
  const { accounts, activeAccountId, connectionIds, threadId, accountChanged } = input;
  if (threadId === null) return { kind: "none" };
  const active = accounts.find((a) => a.id === activeAccountId)?.providerConnectionId;
  if (!active || !connectionIds.includes(active)) return { kind: "none" };
  const [own] = call("mail.connectionIds", { ids: [threadId] });
  if (!own || own === active) return { kind: "none" };
  if (accountChanged) return { kind: "clear" };
  const owner = accounts.find((a) => a.providerConnectionId === own);
  return owner ? { kind: "activate", accountId: owner.id } : { kind: "clear" };
}

function apply(accountChanged: boolean): void {
  const { accounts, activeAccountId } = accountsStore().getState();
  const ui = useUiStore.getState();
  const step = followStep({
    accounts,
    activeAccountId,
    connectionIds: useSessionStore.getState().connections.flatMap((c) => (c.id ? [c.id] : [])),
    threadId: ui.selectedThreadId,
    accountChanged,
  });
  if (step.kind === "clear") {
    ui.selectThread(null);
    inboxStore().getState().clearSelection();
  } else if (step.kind === "activate") {
    accountsStore().getState().setActiveAccount(step.accountId);
  }
}

export function useSelectionFollowsMailbox(): void {
  useEffect(() => {
    const stopUi = useUiStore.subscribe((next, previous) => {
      if (next.selectedThreadId !== previous.selectedThreadId) apply(false);
    });
    const stopAccounts = accountsStore().subscribe((next, previous) => {
      if (next.activeAccountId !== previous.activeAccountId) apply(true);
    });
    apply(false);
    return () => {
      stopUi();
      stopAccounts();
    };
  }, []);
}
