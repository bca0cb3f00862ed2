// One row of the thread list as the engine wrote it: indicator, name line with its marks, time
// and marks, subject with the hit count, and the preview (reminder, match or text). Clicks select
// (Shift: bulk, Ctrl/Cmd: a new window), resting or focusing loads the thread ahead, and rows can
// be dragged onto a label.

import { type CSSProperties, Fragment, memo, type ReactNode, useRef } from "react";

import type { ListRow } from "../../engine";
import { useT } from "../../i18n";
import { inbox } from "../inbox/inboxStore";
import { THREAD_DRAG_TYPE } from "../inbox/labels";
import type { Thread } from "../types";

const PREFETCH_AFTER_MS = 250;

/** `text` with each [start, end) range wrapped in <mark>. */
export function marked(text: string, ranges: readonly number[][]): ReactNode {
  if (ranges.length === 0) return text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const [start = 0, end = 0] of ranges) {
    parts.push(text.slice(at, start), <mark key={start}>{text.slice(start, end)}</mark>);
    at = end;
  }
  parts.push(text.slice(at));
  return parts.map((part, i) => <Fragment key={i}>{part}</Fragment>);
}

/** The bulk selection when the row is part of it, else the row alone. */
function dragIds(id: string): string[] {
  const selection = inbox().selectedThreadIds;
  return selection.includes(id) ? selection : [id];
}

function dragImage(row: HTMLElement, count: number): HTMLElement {
  const image = row.cloneNode(true) as HTMLElement;
  image.classList.add("list-row--drag");
  image.style.width = `${Math.min(560, Math.max(260, row.offsetWidth))}px`;
  if (count > 1) {
    const badge = document.createElement("span");
    badge.className = "list-row__drag-count";
    badge.textContent = String(count);
    image.append(badge);
  }
  document.body.append(image);
  setTimeout(() => image.remove(), 0);
  return image;
}

export interface RowProps {
  row: ListRow;
  thread: Thread;
  selected: boolean;
  removing: boolean;
  style: CSSProperties;
  /** Place among all rows, for assistive technology: only a window of them is drawn. */
  position: { at: number; of: number };
  onOpen: (id: string, event: { ctrl: boolean; shift: boolean }) => void;
  onPrefetch: (thread: Thread) => void;
}

export const Row = memo(function Row({
  row,
  thread,
  selected,
  removing,
  style,
  position,
  onOpen,
  onPrefetch,
}: RowProps) {
  const t = useT();
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const { preview, highlights } = row;
  return (
    <li
      className="list-row"
      style={style}
      aria-posinset={position.at}
      aria-setsize={position.of}
      data-thread-id={row.id}
      data-unread={row.unread || undefined}
      data-bulk={row.indicator === "selected" || undefined}
      data-removing={removing || undefined}
      draggable={row.draggable}
      onDragStart={(event) => {
        const ids = dragIds(row.id);
        event.dataTransfer.setData(THREAD_DRAG_TYPE, JSON.stringify(ids));
        event.dataTransfer.effectAllowed = "copy";
        event.dataTransfer.setDragImage(dragImage(event.currentTarget, ids.length), 16, 16);
      }}
    >
      <button
        type="button"
        className="list-row__button"
        aria-current={selected || undefined}
        aria-label={row.label}
        onClick={(event) =>
          onOpen(row.id, { ctrl: event.ctrlKey || event.metaKey, shift: event.shiftKey })
        }
        onFocus={() => onPrefetch(thread)}
        onPointerEnter={() => {
          cancel();
          timer.current = setTimeout(() => onPrefetch(thread), PREFETCH_AFTER_MS);
        }}
        onPointerLeave={cancel}
      >
        <span className="list-row__indicator" data-kind={row.indicator} aria-hidden="true">
          {row.indicator === "selected" ? "✓" : ""}
        </span>
        <span className="list-row__name">
          {row.mailbox && (
            <span
              className="list-row__mailbox"
              style={{ background: row.mailbox.color }}
              title={row.mailbox.email}
              aria-label={`Mailbox ${row.mailbox.email}`}
            />
          )}
          {row.pinned && (
            <span className="list-row__mark" aria-label={t("list.row.pinned")}>
              📌
            </span>
          )}
          {row.locked && (
            <span className="list-row__mark" aria-label={t("list.row.locked")}>
              🔒
            </span>
          )}
          <span className="list-row__who">{marked(row.name, highlights.name)}</span>
          {row.count && <span className="list-row__count">{row.count}</span>}
        </span>
        <span className="list-row__meta">
          {row.followUps > 0 && (
            <span className="list-row__chip" title={row.followUpTitle}>
              ↻{row.followUps}
            </span>
          )}
          {row.action && (
            <span className="list-row__chip" title={t(`list.row.${row.action}Title`)}>
              {t(`list.row.${row.action}`)}
            </span>
          )}
          {row.attachment && (
            <span className="list-row__clip" title={t("reading.hasAttachments")}>
              📎
            </span>
          )}
          <time dateTime={thread.lastActiveAt}>{row.time}</time>
        </span>
        <span className="list-row__subject">
          {marked(row.subject || t("mail.list.noSubject"), highlights.subject)}
          {row.hitCount > 1 && (
            <span
              className="list-row__hits"
              title={t("list.row.hitsTitle", { count: row.hitCount })}
            >
              {t("list.row.hits", { count: row.hitCount })}
            </span>
          )}
        </span>
        <span className="list-row__preview" data-kind={preview.kind}>
          {preview.kind === "reminder" && (
            <span className="list-row__icon" aria-hidden="true">
              {preview.icon === "return" ? "↩" : preview.icon === "calendar" ? "📅" : "⏰"}
            </span>
          )}
          {preview.kind === "match" && (
            <span className="search-source" title={`Match in ${preview.tag}`}>
              {preview.tag}
            </span>
          )}
          <span className="list-row__text">{marked(preview.text, highlights.preview)}</span>
          {preview.lane && (
            <span className="list-row__lane" data-tone={preview.lane.tone}>
              {preview.lane.text}
            </span>
          )}
        </span>
      </button>
    </li>
  );
});
