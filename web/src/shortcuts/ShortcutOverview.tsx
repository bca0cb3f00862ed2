// The overview of every shortcut ("?"): a count line, a search field and one card per group.
// Escape, a click outside or the close button shut it; focus returns where it was.

import "./shortcuts.css";

import { type KeyboardEvent, useEffect, useId, useMemo, useRef, useState } from "react";

import { useT } from "../i18n";
import { groupKeys } from "./actions";
import { byGroup, catalogue, matching } from "./catalogue";
import { Keys } from "./Keys";
import { closeShortcutOverview, useShortcutOverview } from "./overview";
import { useShortcuts } from "./store";

export function ShortcutOverview() {
  const open = useShortcutOverview((state) => state.open);
  return open ? <OverviewDialog /> : null;
}

function OverviewDialog() {
  const t = useT();
  const id = useId();
  const overrides = useShortcuts((state) => state.overrides);
  const [search, setSearch] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const entries = useMemo(() => catalogue(overrides, t), [overrides, t]);
  const shown = useMemo(() => matching(entries, search), [entries, search]);
  const customized = entries.filter((entry) => entry.customized).length;

  useEffect(() => {
    const before = document.activeElement;
    field.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    closeShortcutOverview();
  };

  return (
    <div
      className="overlay-backdrop shortcut-overview__backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) closeShortcutOverview();
      }}
    >
      <section
        className="shortcut-overview"
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-title`}
        onKeyDown={onKeyDown}
      >
        <header className="shortcut-overview__head">
          <h2 id={`${id}-title`}>{t("shortcuts.overview.title")}</h2>
          <button type="button" className="shortcut-button" onClick={closeShortcutOverview}>
            {t("shortcuts.overview.close")}
          </button>
        </header>
        <p className="shortcut-overview__count">
          {t(
            entries.length === 1 ? "shortcuts.overview.countOne" : "shortcuts.overview.countMany",
            {
              count: entries.length,
            },
          )}{" "}
          {customized > 0 && <>{t("shortcuts.overview.customized", { count: customized })} </>}
          {t("shortcuts.overview.settingsHint")}
          <strong>{t("shortcuts.overview.settingsPath")}</strong>
        </p>
        <input
          ref={field}
          type="search"
          className="shortcut-search"
          placeholder={t("shortcuts.overview.search")}
          aria-label={t("shortcuts.overview.search")}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <div className="shortcut-overview__cards">
          {shown.length === 0 && (
            <p className="shortcut-overview__empty">
              {t("shortcuts.overview.noMatch", { name: search })}
            </p>
          )}
          {byGroup(shown).map(([group, list]) => {
            const keys = groupKeys(group);
            return (
              <section key={group} className="shortcut-card" aria-label={t(keys.label)}>
                <h3>{t(keys.label)}</h3>
                <p>{t(keys.description)}</p>
                <ul>
                  {list.map((entry) => (
                    <li key={entry.action.id} className="shortcut-row">
                      <span className="shortcut-row__label">
                        {entry.label}
                        {entry.customized && (
                          <span
                            className="shortcut-row__mark"
                            title={t("shortcuts.overview.customizedTitle")}
                          >
                            {t("shortcuts.overview.customizedMark")}
                          </span>
                        )}
                      </span>
                      <Keys bindings={entry.keys} />
                    </li>
                  ))}
                </ul>
              </section>
            );
          })}
        </div>
        <footer className="shortcut-overview__foot">
          <kbd>?</kbd>
          {t("shortcuts.overview.footerOpens")}
          <kbd>Esc</kbd>
          {t("shortcuts.overview.footerCloses")}{" "}
          <strong>{t("shortcuts.overview.settingsPath")}</strong>
          {t("shortcuts.overview.footerAfter")}
        </footer>
      </section>
    </div>
  );
}
