// The sections of the settings view, in navigation order. More join as their screens are built.

export const SETTINGS_SECTIONS = [
  { id: "account", labelKey: "settings.nav.account" },
  { id: "mailboxes", labelKey: "settings.nav.mailboxes" },
  { id: "appearance", labelKey: "settings.nav.appearance" },
  { id: "shortcuts", labelKey: "settings.nav.shortcuts" },
] as const;

export type SettingsSectionId = (typeof SETTINGS_SECTIONS)[number]["id"];

export function isSettingsSectionId(value: unknown): value is SettingsSectionId {
  return SETTINGS_SECTIONS.some((section) => section.id === value);
}
