// Settings → Sneltoetsen: every entry with its keys; "Wijzig" records a new key press (Escape
// cancels), a binding another entry holds is refused with a notice, and an override can go back
// to the default one by one or all at once.

import "./shortcuts.css";

import { type KeyboardEvent, useMemo, useState } from "react";

import { useT } from "../i18n";
import { groupKeys, hintKey } from "./actions";
import { byGroup, catalogue, type CatalogueEntry, matching } from "./catalogue";
import { Keys } from "./Keys";
import { rebind, recordBinding } from "./rebind";
import { shortcutsStore, useShortcuts } from "./store";

interface Refusal {
  id: string;
  binding: string;
  label: string;
}

export function ShortcutEditor() {
  const t = useT();
  const overrides = useShortcuts((state) => state.overrides);
  const [search, setSearch] = useState("");
  const [recording, setRecording] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<Refusal | null>(null);
  const entries = useMemo(() => catalogue(overrides, t), [overrides, t]);
  const shown = useMemo(() => matching(entries, search), [entries, search]);

  const onRecordKey = (id: string) => (event: KeyboardEvent) => {
    // The key press is the new binding: it must not act anywhere else.
    event.preventDefault();
    event.stopPropagation();
    const { binding, cancel } = recordBinding(event.nativeEvent);
    if (cancel) setRecording(null);
    if (binding === null) return;
    setRecording(null);
    const result = rebind(id, binding);
    setRefusal(result.ok ? null : { id, binding: result.binding, label: result.label });
  };

  const row = (entry: CatalogueEntry) => {
    const { action } = entry;
    const hint = hintKey(action);
    const isRecording = recording === action.id;
    return (
      <li key={action.id} className="shortcut-row" title={hint ? t(hint) : undefined}>
        <span className="shortcut-row__label">
          {entry.label}
          {entry.customized && (
            <span className="shortcut-row__mark" title={t("shortcuts.overview.customizedTitle")}>
              {t("shortcuts.overview.customizedMark")}
            </span>
          )}
        </span>
        <Keys bindings={entry.keys} />
        {action.customizable ? (
          <span className="shortcut-row__actions">
            <button
              type="button"
              className="shortcut-button"
              aria-pressed={isRecording}
              aria-label={t("settings.shortcuts.recordLabel", { name: entry.label })}
              onClick={() => {
                setRefusal(null);
                setRecording(isRecording ? null : action.id);
              }}
              onKeyDown={isRecording ? onRecordKey(action.id) : undefined}
              onBlur={() => {
                if (isRecording) setRecording(null);
              }}
            >
              {isRecording ? t("settings.shortcuts.recording") : t("settings.shortcuts.record")}
            </button>
            {entry.customized && (
              <button
                type="button"
                className="shortcut-button"
                onClick={() => shortcutsStore().getState().clearOverride(action.id)}
              >
                {t("settings.shortcuts.resetBinding")}
              </button>
            )}
          </span>
        ) : (
          <span className="shortcut-row__fixed">{t("settings.shortcuts.fixed")}</span>
        )}
        {refusal?.id === action.id && (
          <p className="shortcut-row__refusal" role="alert">
            {refusal.binding}
            {t("shortcuts.conflict.inUse")} <strong>{refusal.label}</strong>
            {t("shortcuts.conflict.after")}
          </p>
        )}
      </li>
    );
  };

  return (
    <section className="settings-section" aria-labelledby="settings-shortcuts-title">
      <header className="settings-section__head">
        <h2 id="settings-shortcuts-title">{t("settings.shortcuts.title")}</h2>
        <p>{t("settings.shortcuts.lead")}</p>
      </header>
      <input
        type="search"
        className="shortcut-search"
        placeholder={t("settings.shortcuts.search")}
        aria-label={t("settings.shortcuts.search")}
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      {shown.length === 0 && <p>{t("settings.shortcuts.noMatch", { name: search })}</p>}
      {byGroup(shown).map(([group, list]) => {
        const keys = groupKeys(group);
        return (
          <section key={group} className="settings-group shortcut-card" aria-label={t(keys.label)}>
            <h3>{t(keys.label)}</h3>
            <p>{t(keys.description)}</p>
            <ul>{list.map(row)}</ul>
          </section>
        );
      })}
      <button
        type="button"
        className="settings-reset"
        onClick={() => {
          setRefusal(null);
          shortcutsStore().getState().resetAll();
        }}
      >
        {t("settings.shortcuts.reset")}
      </button>
    </section>
  );
}
