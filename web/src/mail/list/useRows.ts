// The engine's texts and marks for the rows being drawn, asked for in chunks of 12 and kept until
// an input changes, so scrolling a long list asks the engine only for chunks not seen yet.

import { useMemo } from "react";

import { type Account, call, type ListRow, type Reminder } from "../../engine";
import { useSettings } from "../../settings";
import { useInbox } from "../inbox/inboxStore";
import { useMailboxContext } from "../mailbox";
import { useReminders } from "../stores/reminders";
import type { Thread } from "../types";

// About a screen of rows: a larger chunk costs one frame more than it can hold while scrolling fast
// (bench-list: frames over 16.7 ms fell from about 290 to about 200 of 1196 going from 50 to 12).
const CHUNK = 12;

export type RowSource = (id: string) => ListRow | undefined;

interface RowInputs {
  view: string;
  ids: readonly string[];
  threads: ReadonlyMap<string, Thread>;
  reminders: Reminder[];
  pinned: readonly string[];
  bulk: readonly string[];
  accounts: Account[];
  self: string | undefined;
  pgpEncryption: boolean;
  waitingWarnDays: number;
  waitingUrgentDays: number;
  /** While searching: the terms to mark, as typed. */
  search: { terms: readonly string[] } | null;
}

/** The rows of `ids`, each chunk asked for on first use. */
function rowSource(inputs: RowInputs): RowSource {
  const { view, ids, threads, reminders, accounts, self } = inputs;
  const position = new Map(ids.map((id, i) => [id, i]));
  const done = new Map<string, ListRow>();
  const pinned = new Set(inputs.pinned);
  const bulk = new Set(inputs.bulk);
  const now = Date.now();
  const fill = (from: number) => {
    const chunk = ids.slice(from, from + CHUNK).flatMap((id) => {
      const thread = threads.get(id);
      return thread ? [{ thread, pinned: pinned.has(id), bulkSelected: bulk.has(id) }] : [];
    });
    const rows = call("list.rows", {
      view,
      now,
      rows: chunk,
      reminders,
      accounts,
      ...(self ? { self } : {}),
      pgpEncryption: inputs.pgpEncryption,
      waitingWarnDays: inputs.waitingWarnDays,
      waitingUrgentDays: inputs.waitingUrgentDays,
      ...(inputs.search ? { searching: true, highlightTerms: [...inputs.search.terms] } : {}),
    });
    for (const row of rows) done.set(row.id, row);
  };
  return (id: string) => {
    const cached = done.get(id);
    if (cached) return cached;
    const at = position.get(id);
    if (at === undefined) return undefined;
    fill(at - (at % CHUNK));
    return done.get(id);
  };
}

export function useRows(
  view: string,
  ids: readonly string[],
  threads: ReadonlyMap<string, Thread>,
  search: { terms: readonly string[] } | null = null,
): RowSource {
  const context = useMailboxContext();
  const reminders = useReminders((s) => s.reminders);
  const pinned = useInbox((s) => s.pinnedThreadIds);
  const bulk = useInbox((s) => s.selectedThreadIds);
  const pgpEncryption = useSettings((s) => s.privacy.pgpEncryption);
  const waitingWarnDays = useSettings((s) => s.reminders.waitingWarnDays);
  const waitingUrgentDays = useSettings((s) => s.reminders.waitingUrgentDays);
  const { accounts, activeAccountId } = context;
  const self = accounts.find((a) => a.id === activeAccountId)?.email;
  return useMemo(
    () =>
      rowSource({
        view,
        ids,
        threads,
        reminders,
        pinned,
        bulk,
        accounts,
        self,
        pgpEncryption,
        waitingWarnDays,
        waitingUrgentDays,
        search,
      }),
    [
      view,
      ids,
      threads,
      reminders,
      pinned,
      bulk,
      accounts,
      self,
      pgpEncryption,
      waitingWarnDays,
      waitingUrgentDays,
      search,
    ],
  );
}
