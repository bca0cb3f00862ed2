export { markProviderPending, useAccountSync } from "./accounts/accountSync";
export type { SettingsSectionId } from "./screens/sections";
export { showSettingsSection } from "./screens/sectionStore";
export { SettingsScreen, type SettingsSlots } from "./screens/SettingsScreen";
