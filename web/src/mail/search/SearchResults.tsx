// The list while a search is on: the refine bar, the matching threads as the thread list draws
// its rows (with the matches marked and where they were found), or the search empty state.

import { useQueryClient } from "@tanstack/react-query";
import { type ReactNode, useMemo } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import { marked } from "../list/Row";
import { useMailboxContext } from "../mailbox";
import { prefetchThread } from "../queries/hooks";
import { accountScope } from "../queries/keys";
import { ThreadRow } from "../ThreadRow";
import { useProviderActions } from "./providerActions";
import { ProviderButtons, RefineBar } from "./RefineBar";
import { useSearchStore } from "./searchStore";
import { DEBOUNCE_MS, type SearchRow, useDebounced, useSearchResults } from "./useSearch";

function Rows({
  rows,
  terms,
  selectedThreadId,
  onSelect,
}: {
  rows: SearchRow[];
  terms: string[];
  selectedThreadId: string | null;
  onSelect: (id: string) => void;
}) {
  const t = useT();
  const client = useQueryClient();
  const scope = accountScope(useMailboxContext());
  // One call marks every visible text.
  const texts = rows.flatMap(({ thread, snippet }) => [
    thread.latestFrom.name || thread.latestFrom.email,
    thread.subject,
    snippet ?? thread.latestSnippet,
  ]);
  const ranges = terms.length > 0 ? call("search.highlight", { texts, terms }) : [];
  const at = (i: number) => ranges[i] ?? [];
  return (
    <ul className="thread-list__rows">
      {rows.map(({ thread, snippet, source }, i) => (
        <ThreadRow
          key={thread.id}
          thread={thread}
          selected={thread.id === selectedThreadId}
          onSelect={onSelect}
          onPrefetch={(row) => prefetchThread(client, row, scope)}
          sender={marked(texts[3 * i] ?? "", at(3 * i))}
          subject={thread.subject ? marked(thread.subject, at(3 * i + 1)) : undefined}
          preview={
            <>
              {snippet && source && terms.length > 0 && (
                <span
                  className="search-source"
                  title={t("search.source.tooltip", { name: t(`search.source.${source}`) })}
                >
                  {t(`search.source.${source}`)}
                </span>
              )}{" "}
              {marked(texts[3 * i + 2] ?? "", at(3 * i + 2))}
            </>
          }
        />
      ))}
    </ul>
  );
}

export interface SearchResultsProps {
  label: string | null;
  selectedThreadId: string | null;
  onSelect: (id: string) => void;
}

export function SearchResults({ label, selectedThreadId, onSelect }: SearchResultsProps) {
  const t = useT();
  const query = useSearchStore((s) => s.query);
  const refine = useSearchStore((s) => s.refine);
  const recent = useSearchStore((s) => s.recent);
  const setQuery = useSearchStore((s) => s.setQuery);
  const clearRefine = useSearchStore((s) => s.clearRefine);
  const context = useMailboxContext();
  const actions = useProviderActions();
  const settled = useDebounced(query.trim(), DEBOUNCE_MS);
  const effective = label ? `label:${label} ${settled}`.trim() : settled;
  const results = useSearchResults(effective, settled, refine);
  // Marks follow the text as typed, not the debounced one.
  const terms = useMemo(() => call("search.terms", { query }), [query]);
  const active = context.accounts.find((a) => a.id === context.activeAccountId);
  const panel = call("search.panel", {
    text: query,
    refine,
    recent,
    provider: active?.providerType ?? "",
    connectionId: actions.connectionId ?? "",
  });
  const buttons = {
    panel,
    text: query,
    deep: actions.deep,
    backfill: actions.backfill,
    backfilled: actions.backfilled,
    onDeep: () => void actions.deepSearch(query),
    onBackfill: () => void actions.indexAttachments(),
  };

  let body: ReactNode;
  if (results.rows.length > 0) {
    body = (
      <Rows
        rows={results.rows}
        terms={terms}
        selectedThreadId={selectedThreadId}
        onSelect={onSelect}
      />
    );
  } else if (results.pending) {
    body = (
      <p className="thread-list__note" role="status">
        {t("search.results.loading")}
      </p>
    );
  } else {
    body = (
      <div className="thread-list__note search-empty">
        <h2>{t("search.empty.title", { name: query.trim() })}</h2>
        <p>
          {t(panel.emptyHint === "refine" ? "search.empty.hintRefine" : "search.empty.hintCache")}
        </p>
        <div className="search-empty__actions">
          {panel.emptyResetRefine && (
            <button
              type="button"
              className="search-action"
              title={t("search.empty.resetRefineTooltip")}
              onClick={clearRefine}
            >
              {t("search.empty.resetRefine")}
            </button>
          )}
          <ProviderButtons {...buttons} inEmptyState />
        </div>
        {panel.recentChips.length > 0 && (
          <>
            <p>{t("search.empty.recent")}</p>
            <div className="search-empty__chips">
              {panel.recentChips.map((text) => (
                <button
                  key={text}
                  type="button"
                  className="search-action"
                  title={t("search.empty.recentTooltip", { name: text })}
                  onClick={() => setQuery(text)}
                >
                  {text}
                </button>
              ))}
            </div>
          </>
        )}
      </div>
    );
  }
  return (
    <section
      className="thread-list search-results"
      data-area="thread-list"
      aria-label={t("search.results.label")}
      aria-busy={results.pending || undefined}
    >
      {panel.refineBar && <RefineBar {...buttons} />}
      {results.serviceError && (
        <p className="search-results__error" role="alert">
          {t("search.error.service", { message: results.serviceError.message })}
        </p>
      )}
      {body}
    </section>
  );
}
