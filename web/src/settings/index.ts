export { markProviderPending, useAccountSync } from "./accounts/accountSync";
export { SettingsScreen, type SettingsSlots } from "./screens/SettingsScreen";
