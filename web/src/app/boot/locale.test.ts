// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";

import { initEngineForTests } from "../../engine/testing";
import { getLocale, LOCALE_STORAGE_KEY, resetLocaleForTest, setLocale, t } from "../../i18n";
import {
  resetSettingsStoreForTest,
  SETTINGS_STORAGE_KEY,
  settingsStore,
} from "../../settings/SettingsStore";
import { followSettingsLocale } from "./locale";

function storedLocale(): string | undefined {
  const text = localStorage.getItem(SETTINGS_STORAGE_KEY);
  return text === null
    ? undefined
    : (JSON.parse(text) as { state: { locale: string } }).state.locale;
}

describe("the language follows the settings record", () => {
  beforeAll(initEngineForTests);
  let stop = () => {};
  afterEach(() => {
    stop();
    localStorage.clear();
    resetSettingsStoreForTest();
    resetLocaleForTest();
  });

  it("keeps the choice in the record and the record's change in the lookup", () => {
    stop = followSettingsLocale(settingsStore());
    setLocale("en");
    expect(storedLocale()).toBe("en");
    settingsStore().getState().setLocale("nl");
    expect(getLocale()).toBe("nl");
    expect(t("auth.register")).toBe("Account aanmaken");
  });

  it("moves the old language key into the record once", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "en");
    stop = followSettingsLocale(settingsStore());
    expect(getLocale()).toBe("en");
    expect(storedLocale()).toBe("en");
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBeNull();
  });
});
