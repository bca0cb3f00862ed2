// Which section the settings view shows; in memory, the account section at every start.

import { create } from "zustand";

import type { SettingsSectionId } from "./sections";

export const useSettingsSection = create<{ section: SettingsSectionId }>(() => ({
  section: "account",
}));

/** Selects `section` for the next time the settings view draws (or now, when it shows). */
export function showSettingsSection(section: SettingsSectionId = "account"): void {
  useSettingsSection.setState({ section });
}
