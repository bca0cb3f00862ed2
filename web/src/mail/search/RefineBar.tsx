// Under the search bar while there is text: the four refine toggles, their reset, and the deep
// search and attachment indexing of a Gmail or Outlook mailbox.

import type { SearchPanel } from "../../engine";
import { useT } from "../../i18n";
import type { RunState } from "./providerActions";
import { REFINE_KEYS, useSearchStore } from "./searchStore";

export interface ProviderButtonsProps {
  panel: SearchPanel;
  text: string;
  deep: RunState;
  backfilled: number;
  backfill: RunState;
  onDeep: () => void;
  onBackfill: () => void;
  /** The empty state's form: its own tooltips, and "+n" only when something was found. */
  inEmptyState?: boolean;
}

export function ProviderButtons(props: ProviderButtonsProps) {
  const t = useT();
  const { panel, deep, backfill, backfilled, inEmptyState = false } = props;
  const provider = panel.providerName;
  const deepLabel =
    deep.kind === "running"
      ? t("search.deep.running", { name: provider })
      : deep.kind === "done" && (!inEmptyState || deep.count > 0)
        ? t("search.deep.done", { name: provider, count: deep.count })
        : t("search.deep.idle", { name: provider });
  const backfillLabel =
    backfill.kind === "running"
      ? t("search.backfill.running")
      : backfilled > 0
        ? t("search.backfill.done", { count: backfilled })
        : t("search.backfill.idle");
  return (
    <>
      {panel.deepSearch && (
        <button
          type="button"
          className={inEmptyState ? "search-action search-action--primary" : "search-action"}
          title={
            inEmptyState
              ? t("search.empty.deepTooltip", { name: provider })
              : t("search.deep.tooltip", { name: provider })
          }
          disabled={deep.kind === "running"}
          onClick={props.onDeep}
        >
          {deepLabel}
        </button>
      )}
      {panel.backfill && (
        <button
          type="button"
          className="search-action"
          title={inEmptyState ? t("search.empty.backfillTooltip") : t("search.backfill.tooltip")}
          disabled={backfill.kind === "running"}
          onClick={props.onBackfill}
        >
          {backfillLabel}
        </button>
      )}
    </>
  );
}

export function RefineBar(props: Omit<ProviderButtonsProps, "inEmptyState">) {
  const t = useT();
  const refine = useSearchStore((s) => s.refine);
  const toggle = useSearchStore((s) => s.toggleRefine);
  const clear = useSearchStore((s) => s.clearRefine);
  return (
    <div className="search-refine" role="group" aria-label={t("search.refine.label")}>
      <span className="search-refine__label">{t("search.refine.label")}</span>
      {REFINE_KEYS.map((key) => (
        <button
          key={key}
          type="button"
          className="search-refine__toggle"
          aria-pressed={refine[key]}
          title={t(`search.refine.${key}Tooltip`)}
          onClick={() => toggle(key)}
        >
          {t(`search.refine.${key}`)}
        </button>
      ))}
      {props.panel.refineReset && (
        <button type="button" title={t("search.refine.resetTooltip")} onClick={clear}>
          {t("search.refine.reset")}
        </button>
      )}
      <ProviderButtons {...props} />
    </div>
  );
}
