// A plain list of the threads of the current folder: who, what, when and whether it is unread.
// It keeps its place while a new list loads, loads the next page on request, refreshes when the
// mailbox changes, and loads a thread ahead when the pointer rests on it or it gets focus. The
// triage keys act on its selection; rows can be bulk-selected (x, Shift-click) and dragged.

import "./threadList.css";

import { useQueryClient } from "@tanstack/react-query";
import { memo, type ReactNode, useCallback, useRef } from "react";

import { useLocale, useT } from "../i18n";
import { BulkBar } from "./inbox/BulkBar";
import { isLocalDraft } from "./inbox/context";
import { inbox, useInbox } from "./inbox/inboxStore";
import { THREAD_DRAG_TYPE } from "./inbox/labels";
import { useLeaving } from "./inbox/leaving";
import { useTriage, useTriageKeys } from "./inbox/useTriage";
import { useMailboxContext } from "./mailbox";
import { prefetchThread, useMailChanges, useThreadList } from "./queries/hooks";
import { accountScope } from "./queries/keys";
import type { Thread } from "./types";

const PREFETCH_AFTER_MS = 250;

function shortTime(iso: string, locale: string): string {
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return "";
  const today = new Date().toDateString() === when.toDateString();
  return new Intl.DateTimeFormat(
    locale,
    today ? { hour: "2-digit", minute: "2-digit" } : { day: "numeric", month: "short" },
  ).format(when);
}

export interface RowProps {
  thread: Thread;
  selected: boolean;
  bulk?: boolean;
  removing?: boolean;
  onSelect: (id: string) => void;
  onPrefetch: (thread: Thread) => void;
  /** Drawn instead of the plain sender, subject and preview (search marks its matches). */
  sender?: ReactNode;
  subject?: ReactNode;
  preview?: ReactNode;
}

/** The bulk selection when the row is part of it, else the row alone. */
function dragIds(id: string): string[] {
  const selection = inbox().selectedThreadIds;
  return selection.includes(id) ? selection : [id];
}

// Memoised: a key that removes one row draws only the rows whose props changed.
export const ThreadRow = memo(function ThreadRow({
  thread,
  selected,
  bulk = false,
  removing = false,
  onSelect,
  onPrefetch,
  sender,
  subject,
  preview,
}: RowProps) {
  const t = useT();
  const locale = useLocale();
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const unread = thread.latestStatus === "unread";
  const count = thread.mailIds?.length ?? 0;
  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  return (
    <li
      className="thread-row"
      data-thread-id={thread.id}
      data-unread={unread || undefined}
      data-bulk={bulk || undefined}
      data-removing={removing || undefined}
      draggable={!isLocalDraft(thread.id)}
      onDragStart={(event) => {
        event.dataTransfer.setData(THREAD_DRAG_TYPE, JSON.stringify(dragIds(thread.id)));
        event.dataTransfer.effectAllowed = "copy";
      }}
    >
      {bulk && (
        <input
          type="checkbox"
          className="thread-row__check"
          checked
          aria-label={t("mail.list.bulkSelected")}
          onChange={() => inbox().toggleSelect(thread.id)}
        />
      )}
      <button
        type="button"
        className="thread-row__button"
        aria-current={selected || undefined}
        onClick={(event) => {
          if (event.shiftKey) inbox().toggleSelect(thread.id);
          else onSelect(thread.id);
        }}
        onFocus={() => onPrefetch(thread)}
        onPointerEnter={() => {
          cancel();
          timer.current = setTimeout(() => onPrefetch(thread), PREFETCH_AFTER_MS);
        }}
        onPointerLeave={cancel}
      >
        <span className="thread-row__from">
          {unread && <span className="thread-row__hidden">{t("mail.list.unread")}: </span>}
          {sender ?? (thread.latestFrom.name || thread.latestFrom.email)}
          {count > 1 && <span className="thread-row__count"> {count}</span>}
        </span>
        <time className="thread-row__time" dateTime={thread.lastActiveAt}>
          {shortTime(thread.lastActiveAt, locale)}
        </time>
        <span className="thread-row__subject">
          {subject ?? (thread.subject || t("mail.list.noSubject"))}
        </span>
        <span className="thread-row__snippet">{preview ?? thread.latestSnippet}</span>
      </button>
    </li>
  );
});

export interface ThreadListProps {
  view: string;
  folder: string;
  selectedThreadId: string | null;
  onSelect: (id: string | null) => void;
  emptyTitle: string;
  emptyText: string;
}

export function ThreadList({
  view,
  folder,
  selectedThreadId,
  onSelect,
  emptyTitle,
  emptyText,
}: ThreadListProps) {
  const t = useT();
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  useMailChanges();
  const triage = useTriage({ view, folder, selectedThreadId, onSelect });
  useTriageKeys(triage);
  const bulk = useInbox((s) => s.selectedThreadIds);
  const removing = useInbox((s) => s.removingThreadIds);
  const leaving = useLeaving((s) => s.ids);
  const list = useThreadList({ folder });
  const threads = (list.data?.pages.flatMap((page) => page.threads) ?? []).filter(
    (thread) => !leaving.has(thread.id),
  );
  const onPrefetch = useCallback(
    (row: Thread) => prefetchThread(client, row, scope),
    [client, scope],
  );

  let body;
  if (list.isPending) {
    body = (
      <p className="thread-list__note" role="status">
        {t("mail.list.loading")}
      </p>
    );
  } else if (list.isError && threads.length === 0) {
    body = (
      <div className="thread-list__note" role="alert">
        <p>{t("mail.list.failed", { message: list.error.message })}</p>
        <button type="button" className="thread-list__more" onClick={() => void list.refetch()}>
          {t("mail.list.retry")}
        </button>
      </div>
    );
  } else if (threads.length === 0) {
    body = (
      <div className="thread-list__note">
        <h2>{emptyTitle}</h2>
        <p>{emptyText}</p>
      </div>
    );
  } else {
    body = (
      <>
        <ul className="thread-list__rows">
          {threads.map((thread) => (
            <ThreadRow
              key={thread.id}
              thread={thread}
              selected={thread.id === selectedThreadId}
              bulk={bulk.includes(thread.id)}
              removing={removing.includes(thread.id)}
              onSelect={onSelect}
              onPrefetch={onPrefetch}
            />
          ))}
        </ul>
        {list.hasNextPage && (
          <button
            type="button"
            className="thread-list__more"
            disabled={list.isFetchingNextPage}
            onClick={() => void list.fetchNextPage()}
          >
            {t("mail.list.more")}
          </button>
        )}
      </>
    );
  }
  return (
    <section
      className="thread-list"
      data-area="thread-list"
      aria-label={t("mail.list.label")}
      aria-busy={list.isFetching || undefined}
    >
      <BulkBar ctx={triage} />
      {body}
    </section>
  );
}
