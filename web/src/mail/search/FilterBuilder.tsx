// "Filter samenstellen": conditions joined by AND or OR, each on a field, possibly negated; the
// resulting query (the engine writes it) goes into the search bar.

import { useEffect, useRef } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import {
  FILTER_FIELDS,
  type FilterCondition,
  type FilterField,
  newCondition,
  useSearchStore,
} from "./searchStore";

export interface FilterBuilderProps {
  /** Shows the inbox: a filter is applied to it. */
  onApply: () => void;
}

export function FilterBuilder({ onApply }: FilterBuilderProps) {
  const t = useT();
  const open = useSearchStore((s) => s.builderOpen);
  const conditions = useSearchStore((s) => s.conditions);
  const operator = useSearchStore((s) => s.operator);
  const store = useSearchStore.getState;
  const dialog = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (open) dialog.current?.querySelector<HTMLElement>("input, select")?.focus();
  }, [open]);
  if (!open) return null;

  const query = call("search.filterQuery", {
    conditions: conditions.map(({ field, value, not }) => ({ field, value, not })),
    operator,
  });
  const update = (id: string, patch: Partial<FilterCondition>) =>
    store().setConditions(conditions.map((c) => (c.id === id ? { ...c, ...patch } : c)));
  const apply = () => {
    if (query === "") return;
    onApply();
    store().setQuery(query);
    store().closeFilterBuilder();
  };

  return (
    <div className="overlay-backdrop" onMouseDown={() => store().closeFilterBuilder()}>
      <div
        ref={dialog}
        className="filter-builder"
        role="dialog"
        aria-modal="true"
        aria-labelledby="filter-builder-title"
        onMouseDown={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === "Escape") store().closeFilterBuilder();
        }}
      >
        <h2 id="filter-builder-title">{t("search.builder.title")}</h2>
        <div
          className="filter-builder__operator"
          role="radiogroup"
          aria-label={t("search.builder.match")}
        >
          <span>{t("search.builder.match")}</span>
          {(["AND", "OR"] as const).map((op) => (
            <label key={op}>
              <input
                type="radio"
                name="filter-operator"
                checked={operator === op}
                onChange={() => store().setOperator(op)}
              />
              {t(op === "AND" ? "search.builder.all" : "search.builder.any")}
            </label>
          ))}
          <span>{t("search.builder.conditions")}</span>
        </div>
        <ul className="filter-builder__rows">
          {conditions.map((c) => (
            <li key={c.id}>
              <button
                type="button"
                aria-pressed={c.not}
                title={t("search.builder.notTooltip")}
                onClick={() => update(c.id, { not: !c.not })}
              >
                {t("search.builder.not")}
              </button>
              <select
                aria-label={t("search.builder.field")}
                value={c.field}
                onChange={(e) => update(c.id, { field: e.target.value as FilterField })}
              >
                {FILTER_FIELDS.map((f) => (
                  <option key={f} value={f}>
                    {t(`search.field.${f}`)}
                  </option>
                ))}
              </select>
              <input
                aria-label={t("search.builder.value")}
                placeholder={t(`search.placeholder.${c.field}`)}
                value={c.value}
                onChange={(e) => update(c.id, { value: e.target.value })}
                onKeyDown={(e) => {
                  if (e.key === "Enter") apply();
                }}
              />
              <button
                type="button"
                title={t("search.builder.remove")}
                aria-label={t("search.builder.remove")}
                disabled={conditions.length === 1}
                onClick={() => store().setConditions(conditions.filter((x) => x.id !== c.id))}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
        <button
          type="button"
          onClick={() => store().setConditions([...conditions, newCondition("subject")])}
        >
          {t("search.builder.add")}
        </button>
        <p className="filter-builder__preview">
          <span>{t("search.builder.preview")}</span>
          <code>{query || t("search.builder.previewEmpty")}</code>
        </p>
        <p className="filter-builder__tip">{t("search.builder.tip")}</p>
        <div className="filter-builder__footer">
          <button type="button" onClick={() => store().closeFilterBuilder()}>
            {t("search.builder.cancel")}
          </button>
          <button
            type="button"
            className="search-action--primary"
            disabled={query === ""}
            onClick={apply}
          >
            {t("search.builder.apply")}
          </button>
        </div>
      </div>
    </div>
  );
}
