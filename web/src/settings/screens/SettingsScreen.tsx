// The settings view: the section list on the left, the chosen section on the right.

import "./settings.css";

import { type KeyboardEvent, useRef } from "react";

import { useUiStore } from "../../app/navigation/UiStore";
import { useT } from "../../i18n";
import { AccountSection } from "./AccountSection";
import { AppearanceSection } from "./AppearanceSection";
import { MailboxesSection } from "./MailboxesSection";
import { isSettingsSectionId, SETTINGS_SECTIONS, type SettingsSectionId } from "./sections";

function SectionBody({ id }: { id: SettingsSectionId }) {
  switch (id) {
    case "account":
      return <AccountSection />;
    case "mailboxes":
      return <MailboxesSection />;
    case "appearance":
      return <AppearanceSection />;
  }
}

export function SettingsScreen() {
  const t = useT();
  const stored = useUiStore((s) => s.settingsSection);
  const openSettings = useUiStore((s) => s.openSettings);
  // An id that names no section shows the first, the account.
  const selected: SettingsSectionId = isSettingsSectionId(stored) ? stored : "account";
  const list = useRef<HTMLUListElement>(null);

  // Up and down walk the list as well as Tab does.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    const buttons = Array.from(list.current?.querySelectorAll("button") ?? []);
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    if (at < 0) return;
    event.preventDefault();
    const step = event.key === "ArrowDown" ? 1 : -1;
    buttons[(at + step + buttons.length) % buttons.length]?.focus();
  };

  return (
    <div className="settings" data-area="settings">
      <aside className="settings__nav">
        <h1 className="settings__title">{t("settings.title")}</h1>
        <nav aria-label={t("settings.title")}>
          <ul ref={list} className="nav-list" onKeyDown={onKeyDown}>
            {SETTINGS_SECTIONS.map(({ id, labelKey }) => (
              <li key={id}>
                <button
                  type="button"
                  className="nav-list__item"
                  aria-current={selected === id ? "page" : undefined}
                  onClick={() => openSettings(id)}
                >
                  {t(labelKey)}
                </button>
              </li>
            ))}
          </ul>
        </nav>
      </aside>
      <div className="settings__content">
        <SectionBody id={selected} />
      </div>
    </div>
  );
}
