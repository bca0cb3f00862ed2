// The middle column: the toolbar over the list of the active view, drawn as a window over the
// rows so that ten thousand threads scroll as smoothly as ten. Pages load as the end comes near;
// the selected row is kept in view; the inbox keys act on what is shown.

import "../threadList.css";
import "./list.css";

import { useQueryClient } from "@tanstack/react-query";
import { type CSSProperties, useCallback, useLayoutEffect, useMemo, useState } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import { useSettings } from "../../settings";
import { BulkBar } from "../inbox/BulkBar";
import { inbox, useInbox } from "../inbox/inboxStore";
import { publishShownIds } from "../inbox/shown";
import { useMailboxContext } from "../mailbox";
import { prefetchThread } from "../queries/hooks";
import { accountScope } from "../queries/keys";
import { SearchEmpty, SearchHead } from "../search/SearchParts";
import { useSearchStore } from "../search/searchStore";
import type { Thread } from "../types";
import { EmptyState } from "./EmptyState";
import { type Entry, HEADER_HEIGHT, listEntries, nearEnd, ROW_HEIGHT } from "./entries";
import { useListKeys } from "./listKeys";
import { Row } from "./Row";
import { Toolbar } from "./Toolbar";
import { useListContext } from "./useListContext";
import { useListModel } from "./useListModel";
import { useRows } from "./useRows";
import { VirtualRows } from "./VirtualRows";

export interface ThreadListProps {
  view: string;
  folder: string;
  browseFolder: string;
  subfolderId: string | null;
  selectedThreadId: string | null;
  onSelect: (id: string | null) => void;
  /** A row of the Drafts view opened (click, Enter, Space): the app opens its draft. */
  onOpenDraft?: (id: string) => void;
  /** The label filter, when one is on, and how to clear it. */
  label: string | null;
  onClearLabel: () => void;
}

function GroupHeader({
  entry,
  style,
}: {
  entry: Extract<Entry, { kind: "group" }>;
  style: CSSProperties;
}) {
  const { group } = entry;
  return (
    <li className="list-group" style={style} aria-hidden="false">
      {group.kind === "mailbox" && (
        <span className="list-group__dot" style={{ background: group.color }} />
      )}
      <span>{group.label}</span>
      <span className="list-group__count">{group.count}</span>
    </li>
  );
}

export function ThreadList(props: ThreadListProps) {
  const { view, selectedThreadId, onOpenDraft } = props;
  const t = useT();
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  const model = useListModel(props);
  const [bundleOpen, setBundleOpen] = useState(false);
  const entries = useMemo(
    () => listEntries(model.ids, model.groups, model.bundle, bundleOpen),
    [model.ids, model.groups, model.bundle, bundleOpen],
  );
  const shownIds = useMemo(
    () => entries.flatMap((e) => (e.kind === "row" ? [e.id] : [])),
    [entries],
  );
  useLayoutEffect(() => publishShownIds(shownIds), [shownIds]);
  useLayoutEffect(() => () => publishShownIds(null), []);
  const positionOf = useMemo(() => new Map(shownIds.map((id, i) => [id, i + 1])), [shownIds]);
  const drawable = useMemo(() => [...model.bundle, ...model.ids], [model.bundle, model.ids]);
  // Marks follow the text as typed, not the debounced one.
  const typed = useSearchStore((s) => s.query);
  const search = useMemo(
    () => (model.searching ? { terms: call("search.terms", { query: typed }) } : null),
    [model.searching, typed],
  );
  const rowOf = useRows(view, drawable, model.threads, search);
  const ctx = useListContext(props, shownIds, [...model.ids, ...model.bundle]);
  useListKeys(ctx);
  const removing = useInbox((s) => s.removingThreadIds);
  const density = useSettings((s) => s.appearance.density);
  const rowHeight = ROW_HEIGHT[density === "compact" ? "compact" : "comfortable"];

  const onPrefetch = useCallback(
    (row: Thread) => prefetchThread(client, row, scope),
    [client, scope],
  );
  const onOpen = useCallback(
    (id: string, how: { ctrl: boolean; shift: boolean }) => {
      if (how.ctrl) {
        const query = new URLSearchParams({ view, thread: id });
        window.open(`${window.location.pathname}?${query.toString()}`, "_blank", "noopener");
        return;
      }
      if (how.shift) inbox().toggleSelect(id);
      else {
        ctx.selectThread(id);
        if (view === "drafts") onOpenDraft?.(id);
      }
    },
    [ctx, view, onOpenDraft],
  );
  const heightOf = useCallback(
    (i: number) => (entries[i]?.kind === "row" ? rowHeight : HEADER_HEIGHT),
    [entries, rowHeight],
  );
  const { hasNextPage, fetchingNextPage, fetchNextPage } = model;
  const onLastDrawn = useCallback(
    (last: number) => {
      if (hasNextPage && !fetchingNextPage && nearEnd(last, entries.length)) fetchNextPage();
    },
    [hasNextPage, fetchingNextPage, fetchNextPage, entries.length],
  );
  const selectedIndex = entries.findIndex((e) => e.kind === "row" && e.id === selectedThreadId);

  const render = (i: number, style: CSSProperties) => {
    const entry = entries[i];
    if (!entry) return null;
    if (entry.kind === "group")
      return <GroupHeader key={`g-${entry.group.key}`} entry={entry} style={style} />;
    if (entry.kind === "bundle") {
      return (
        <li key="bundle" className="list-group list-group--bundle" style={style}>
          <button
            type="button"
            className="list-bundle"
            aria-expanded={entry.open}
            title={t(entry.open ? "list.bundle.collapse" : "list.bundle.expand")}
            onClick={() => setBundleOpen(!entry.open)}
          >
            <span>{t("list.bundle.title")}</span>
            <span className="list-group__count">{entry.count}</span>
            <span aria-hidden="true">{entry.open ? "▾" : "▸"}</span>
          </button>
        </li>
      );
    }
    const row = rowOf(entry.id);
    const thread = model.threads.get(entry.id);
    if (!row || !thread) return null;
    return (
      <Row
        key={entry.id}
        row={row}
        thread={thread}
        selected={entry.id === selectedThreadId}
        removing={removing.includes(entry.id)}
        style={style}
        position={{ at: positionOf.get(entry.id) ?? 0, of: shownIds.length }}
        onOpen={onOpen}
        onPrefetch={onPrefetch}
      />
    );
  };

  let body;
  if (entries.length > 0) {
    body = (
      <VirtualRows
        className="thread-list__scroll"
        label={t("list.rowsLabel")}
        count={entries.length}
        heightOf={heightOf}
        render={render}
        scrollToIndex={selectedIndex}
        onLastDrawn={onLastDrawn}
      />
    );
  } else if (model.error && !model.pending) {
    body = (
      <div className="thread-list__note" role="alert">
        <p>{t("mail.list.failed", { message: model.error.message })}</p>
        <button type="button" className="thread-list__more" onClick={model.retry}>
          {t("mail.list.retry")}
        </button>
      </div>
    );
  } else if (model.searching) {
    body = <SearchEmpty pending={model.pending} />;
  } else {
    body = <EmptyState view={view} pending={model.pending} reminderScope={model.reminderScope} />;
  }
  return (
    <section
      className="thread-list"
      data-area="thread-list"
      aria-label={t("mail.list.label")}
      aria-busy={model.pending || fetchingNextPage || undefined}
    >
      <BulkBar ctx={ctx} />
      <Toolbar
        view={view}
        reminderScope={model.reminderScope}
        label={props.label}
        onClearLabel={props.onClearLabel}
      />
      {model.searching && <SearchHead serviceError={model.serviceError} />}
      {body}
    </section>
  );
}
