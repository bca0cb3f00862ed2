// The search bar: the field with its label chip, the Dutch phrase translation pill, the scope
// pill and clear button, the filter builder button, and the recent searches under the field.

import { useEffect, useRef, useState } from "react";

import { call } from "../../engine";
import { useT } from "../../i18n";
import { useSearchStore } from "./searchStore";

const REMEMBER_AFTER_MS = 1500;
const TRANSLATE_AFTER_MS = 600;
const PANEL_CLOSE_MS = 150;

export interface SearchBarProps {
  label: string | null;
  onClearLabel: () => void;
}

function RecentPanel({ onPick }: { onPick: (text: string) => void }) {
  const t = useT();
  const recent = useSearchStore((s) => s.recent);
  const remove = useSearchStore((s) => s.removeRecent);
  const clear = useSearchStore((s) => s.clearRecent);
  return (
    <div className="search-recent" role="group" aria-label={t("search.recent.title")}>
      <div className="search-recent__head">
        <span>{t("search.recent.title")}</span>
        <button
          type="button"
          title={t("search.recent.clearTooltip")}
          onMouseDown={(e) => e.preventDefault()}
          onClick={clear}
        >
          {t("search.recent.clear")}
        </button>
      </div>
      <ul>
        {recent.map((text) => (
          <li key={text}>
            <button
              type="button"
              className="search-recent__pick"
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => onPick(text)}
            >
              {text}
            </button>
            <button
              type="button"
              className="search-recent__remove"
              title={t("search.recent.removeTooltip")}
              aria-label={t("search.recent.remove", { name: text })}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => remove(text)}
            >
              ×
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function SearchBar({ label, onClearLabel }: SearchBarProps) {
  const t = useT();
  const field = useRef<HTMLInputElement>(null);
  const query = useSearchStore((s) => s.query);
  const translation = useSearchStore((s) => s.translation);
  const reverted = useSearchStore((s) => s.reverted);
  const recent = useSearchStore((s) => s.recent);
  const store = useSearchStore.getState;
  const [focused, setFocused] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => store().loadRecent(), [store]);

  const trimmed = query.trim();
  const offered = call("search.translate", { text: query });
  const differs = offered.found && offered.query.toLowerCase() !== query.toLowerCase();

  useEffect(() => {
    if (trimmed.length < 2) return;
    const timer = setTimeout(() => store().addRecent(trimmed), REMEMBER_AFTER_MS);
    return () => clearTimeout(timer);
  }, [trimmed, store]);

  useEffect(() => {
    if (!differs || query === reverted) return;
    const timer = setTimeout(
      () => store().applyTranslation({ typed: query, query: offered.query }),
      TRANSLATE_AFTER_MS,
    );
    return () => clearTimeout(timer);
  }, [differs, query, reverted, offered.query, store]);

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Escape") {
      store().reset();
      onClearLabel();
      field.current?.blur();
    } else if (e.key === "Enter") {
      store().addRecent(query);
    } else if (e.key === "Tab" && !e.shiftKey && differs) {
      e.preventDefault();
      store().applyTranslation({ typed: query, query: offered.query });
    }
  };

  const showRecent = focused && query === "" && recent.length > 0;
  return (
    <div className="search-bar" role="search">
      <span className="search-bar__icon" aria-hidden="true">
        ⌕
      </span>
      {label && (
        <button
          type="button"
          className="search-bar__chip"
          title={t("search.labelChip.tooltip")}
          onClick={onClearLabel}
        >
          <span aria-hidden="true">🏷</span> {label}
        </button>
      )}
      <div className="search-bar__field">
        <input
          ref={field}
          type="search"
          aria-label={t("search.label")}
          placeholder={t("search.placeholder")}
          value={query}
          onChange={(e) => store().setQuery(e.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => {
            if (closeTimer.current) clearTimeout(closeTimer.current);
            setFocused(true);
          }}
          onBlur={() => {
            closeTimer.current = setTimeout(() => setFocused(false), PANEL_CLOSE_MS);
          }}
        />
        {showRecent && <RecentPanel onPick={(text) => store().setQuery(text)} />}
      </div>
      {translation && translation.query === query && (
        <span className="search-bar__pill">
          {t("search.translated", { name: translation.typed })}
          <button
            type="button"
            title={t("search.translated.tooltip", { name: translation.typed })}
            onClick={() => {
              store().undoTranslation();
              field.current?.focus();
            }}
          >
            {t("search.translated.undo")}
          </button>
        </span>
      )}
      {(trimmed !== "" || label) && (
        <>
          <span className="search-bar__pill" title={t("search.scope.tooltip")}>
            {t("search.scope")}
          </span>
          <button
            type="button"
            className="search-bar__clear"
            title={t("search.clear")}
            aria-label={t("search.clear")}
            onClick={() => {
              store().reset();
              onClearLabel();
            }}
          >
            ×
          </button>
        </>
      )}
      <button
        type="button"
        className="search-bar__builder"
        title={t("search.builder.open")}
        aria-label={t("search.builder.open")}
        onClick={() => store().openFilterBuilder()}
      >
        ⚙
      </button>
      <kbd className="search-bar__key">/</kbd>
    </div>
  );
}
