// What a search adds around the thread list: the refine bar and the service's failure above the
// rows, and the search empty state when nothing matches.

import { call } from "../../engine";
import { useT } from "../../i18n";
import { useMailboxContext } from "../mailbox";
import { useProviderActions } from "./providerActions";
import { ProviderButtons, RefineBar } from "./RefineBar";
import { useSearchStore } from "./searchStore";

function useSearchPanel() {
  const query = useSearchStore((s) => s.query);
  const refine = useSearchStore((s) => s.refine);
  const recent = useSearchStore((s) => s.recent);
  const context = useMailboxContext();
  const actions = useProviderActions();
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
  return { query, panel, buttons };
}

/** Above the rows while searching: the refine bar and what the service's search refused. */
export function SearchHead({ serviceError }: { serviceError: Error | null }) {
  const t = useT();
  const { panel, buttons } = useSearchPanel();
  return (
    <>
      {panel.refineBar && <RefineBar {...buttons} />}
      {serviceError && (
        <p className="search-results__error" role="alert">
          {t("search.error.service", { message: serviceError.message })}
        </p>
      )}
    </>
  );
}

/** The list's empty state while searching: what to try next, and the recent searches. */
export function SearchEmpty({ pending }: { pending: boolean }) {
  const t = useT();
  const { query, panel, buttons } = useSearchPanel();
  const setQuery = useSearchStore((s) => s.setQuery);
  const clearRefine = useSearchStore((s) => s.clearRefine);
  if (pending) {
    return (
      <p className="thread-list__note" role="status">
        {t("search.results.loading")}
      </p>
    );
  }
  return (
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
