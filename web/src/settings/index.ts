export { accountsStore, activeAccountOf, useAccounts } from "./accounts/AccountsStore";
export { markProviderPending, useAccountSync } from "./accounts/accountSync";
export type { SettingsSectionId } from "./screens/sections";
export { showSettingsSection } from "./screens/sectionStore";
export { SettingsScreen, type SettingsSlots } from "./screens/SettingsScreen";
export { sanitizeSignatureHtml } from "./screens/signatures/sanitizeSignature";
export { resetSettingsStoreForTest, settingsStore, useSettings } from "./SettingsStore";
