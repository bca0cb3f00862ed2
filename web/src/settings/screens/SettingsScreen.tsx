// The settings view: the section list on the left, the chosen section on the right.

import "./settings.css";

import { type KeyboardEvent, type ReactNode, useRef } from "react";

import { useT } from "../../i18n";
import { ShortcutEditor } from "../../shortcuts";
import { AccountSection } from "./AccountSection";
import { AppearanceSection } from "./AppearanceSection";
import { MailboxesSection } from "./MailboxesSection";
import { isSettingsSectionId, SETTINGS_SECTIONS, type SettingsSectionId } from "./sections";
import { showSettingsSection, useSettingsSection } from "./sectionStore";

export interface SettingsSlots {
  /** The control that connects another mailbox, shown in the mailbox section. */
  addMailbox: ReactNode;
}

function SectionBody({ id, slots }: { id: SettingsSectionId; slots: SettingsSlots }) {
  switch (id) {
    case "account":
      return <AccountSection />;
    case "mailboxes":
      return <MailboxesSection addMailbox={slots.addMailbox} />;
    case "appearance":
      return <AppearanceSection />;
    case "shortcuts":
      return <ShortcutEditor />;
  }
}

export function SettingsScreen(slots: SettingsSlots) {
  const t = useT();
  const stored = useSettingsSection((s) => s.section);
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
                  onClick={() => showSettingsSection(id)}
                >
                  {t(labelKey)}
                </button>
              </li>
            ))}
          </ul>
        </nav>
      </aside>
      <div className="settings__content">
        <SectionBody id={selected} slots={slots} />
      </div>
    </div>
  );
}
