// The threads of the open folder as a plain list: who, what and when. Until the full list arrives
// it holds its rows' room, so nothing jumps when the answer comes.

import "./threadList.css";

import { call, type ThreadSummary } from "../../engine";
import { getLocale, useT } from "../../i18n";
import { useThreadList } from "./useThreadList";

const PLACEHOLDER_ROWS = 8;

function when(iso: string, now = new Date()): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "";
  const sameDay = date.toDateString() === now.toDateString();
  return sameDay
    ? date.toLocaleTimeString(getLocale(), { hour: "2-digit", minute: "2-digit" })
    : date.toLocaleDateString(getLocale(), { day: "numeric", month: "short" });
}

function ThreadRow({ thread }: { thread: ThreadSummary }) {
  const from = thread.latestFrom.name || thread.latestFrom.email;
  const unread = thread.latestStatus === "unread";
  return (
    <li className="thread-row" data-unread={unread || undefined}>
      <span className="thread-row__from">{from}</span>
      <span className="thread-row__subject">{thread.subject}</span>
      <span className="thread-row__snippet">{thread.latestSnippet}</span>
      <time className="thread-row__when" dateTime={thread.lastActiveAt}>
        {when(thread.lastActiveAt)}
      </time>
    </li>
  );
}

export function ThreadList({ view }: { view: string }) {
  const t = useT();
  const folder = call("mail.folderForView", { view });
  const threads = useThreadList(folder);

  if (threads.isError) {
    return (
      <section className="thread-list" data-area="thread-list" aria-label={t("mail.list.label")}>
        <div className="thread-list__notice" role="alert">
          <p>{t("mail.list.failed")}</p>
          <button type="button" className="button" onClick={() => void threads.refetch()}>
            {t("mail.list.retry")}
          </button>
        </div>
      </section>
    );
  }
  if (threads.data?.length === 0 || (threads.isPending && !threads.isFetching)) {
    return (
      <section className="thread-list" data-area="thread-list" aria-label={t("mail.list.label")}>
        <div className="thread-list__notice">
          <h2>{t("shell.threads.emptyTitle")}</h2>
          <p>{t("shell.threads.emptyText")}</p>
        </div>
      </section>
    );
  }
  return (
    <section
      className="thread-list"
      data-area="thread-list"
      aria-label={t("mail.list.label")}
      aria-busy={threads.isPending || undefined}
    >
      <ul className="thread-list__rows">
        {threads.data
          ? threads.data.map((thread) => <ThreadRow key={thread.id} thread={thread} />)
          : Array.from({ length: PLACEHOLDER_ROWS }, (_, i) => (
              <li key={i} className="thread-row thread-row--placeholder" aria-hidden="true" />
            ))}
      </ul>
    </section>
  );
}
