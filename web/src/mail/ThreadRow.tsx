// The compact row of the search results: who, what, when and whether it is unread, with the
// search's own marks. The mailbox list itself is in list/.

import "./threadList.css";

import { memo, type ReactNode, useRef } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import { isLocalDraft } from "./inbox/context";
import { inbox } from "./inbox/inboxStore";
import { THREAD_DRAG_TYPE } from "./inbox/labels";
import type { Thread } from "./types";

const PREFETCH_AFTER_MS = 250;

/** The time as the list writes it ("nu", "HH:MM", "gist · HH:MM", weekday, date). */
export function listTime(iso: string, now = Date.now()): string {
  return call("list.relativeTimes", { times: [iso], now })[0] ?? "";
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
          {listTime(thread.lastActiveAt)}
        </time>
        <span className="thread-row__subject">
          {subject ?? (thread.subject || t("mail.list.noSubject"))}
        </span>
        <span className="thread-row__snippet">{preview ?? thread.latestSnippet}</span>
      </button>
    </li>
  );
});
