// A plain list of the threads of the current folder: who, what, when and whether it is unread.
// It keeps its place while a new list loads, loads the next page on request, refreshes when the
// mailbox changes, and loads a thread ahead when the pointer rests on it or it gets focus.

import "./threadList.css";

import { useQueryClient } from "@tanstack/react-query";
import { type ReactNode, useRef } from "react";

import { useLocale, useT } from "../i18n";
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
  onSelect: (id: string) => void;
  onPrefetch: (thread: Thread) => void;
  /** Drawn instead of the plain sender, subject and preview (search marks its matches). */
  sender?: ReactNode;
  subject?: ReactNode;
  preview?: ReactNode;
}

export function ThreadRow({
  thread,
  selected,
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
    <li className="thread-row" data-unread={unread || undefined}>
      <button
        type="button"
        className="thread-row__button"
        aria-current={selected || undefined}
        onClick={() => onSelect(thread.id)}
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
}

export interface ThreadListProps {
  folder: string;
  selectedThreadId: string | null;
  onSelect: (id: string) => void;
  emptyTitle: string;
  emptyText: string;
}

export function ThreadList({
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
  const list = useThreadList({ folder });
  const threads = list.data?.pages.flatMap((page) => page.threads) ?? [];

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
              onSelect={onSelect}
              onPrefetch={(row) => prefetchThread(client, row, scope)}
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
      {body}
    </section>
  );
}
