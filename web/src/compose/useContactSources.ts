// Where the contacts come from besides the user's own sends: the people of every thread whose
// messages load (so autocomplete knows them at once), and once per account the recipients of the
// user's sent mail.

import { useQueryClient } from "@tanstack/react-query";
import { useEffect } from "react";

import type { Message } from "../mail";
import { queryKey } from "../service/queryKeys";
import { useAccounts } from "../settings";
import { contactsStore, recordHeardFrom } from "./contacts";
import { sentSample } from "./sentSample";

const THREAD_MAILS: string = queryKey("thread-mails")[0];

const isMessages = (data: unknown): data is Message[] =>
  Array.isArray(data) && data.every((m) => typeof m === "object" && m !== null && "from" in m);

function useHeardFrom(): void {
  const client = useQueryClient();
  useEffect(() => {
    const seen = new Set<string>();
    const take = (data: unknown) => {
      if (!isMessages(data)) return;
      const fresh = data.filter((m) => !seen.has(m.id));
      for (const m of fresh) seen.add(m.id);
      if (fresh.length > 0) recordHeardFrom(fresh);
    };
    for (const query of client.getQueryCache().findAll({ queryKey: [THREAD_MAILS] })) {
      take(query.state.data);
    }
    return client.getQueryCache().subscribe((event) => {
      if (
        event.type === "updated" &&
        (event.query.queryKey as readonly unknown[])[0] === THREAD_MAILS
      ) {
        take(event.query.state.data);
      }
    });
  }, [client]);
}

/** The recipients of the user's recent sent mail, recorded as uses once per account. */
async function backfill(accountId: string): Promise<void> {
  const messages = await sentSample(accountId);
  const store = contactsStore().getState();
  store.record(messages.flatMap((m) => [...m.to, ...m.cc]));
  store.markBackfilled(accountId);
}

function useSentBackfill(): void {
  const accountId = useAccounts((s) => s.activeAccountId);
  useEffect(() => {
    if (!accountId || contactsStore().getState().backfilledAccounts[accountId]) return;
    backfill(accountId).catch((error: unknown) => {
      // Tried again at the next start.
      console.warn("[tarvel] contacten uit verzonden mail niet geladen", error);
    });
  }, [accountId]);
}

export function useContactSources(): void {
  useHeardFrom();
  useSentBackfill();
}
