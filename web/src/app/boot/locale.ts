// The language is kept in the settings record and used by the text lookup: this keeps the two in
// step both ways, after moving a language kept under the old key into the record once.

import type { StoreApi } from "zustand";

import { getLocale, type Locale, setLocale, takeLegacyLocale, useLocaleStore } from "../../i18n";
import { defaultStorage } from "../../storage/persistedStore";

interface LocaleRecord {
  locale: Locale;
  setLocale: (locale: Locale) => void;
}

/** Returns the function that stops following. */
export function followSettingsLocale(
  settings: StoreApi<LocaleRecord>,
  storage: Storage | null = defaultStorage(),
): () => void {
  // Until now the old key was the only place the choice was kept, so it wins.
  const legacy = takeLegacyLocale(storage);
  if (legacy !== null) settings.getState().setLocale(legacy);
  setLocale(settings.getState().locale);
  const fromSettings = settings.subscribe(({ locale }) => {
    if (locale !== getLocale()) setLocale(locale);
  });
  const toSettings = useLocaleStore.subscribe(({ locale }) => {
    if (settings.getState().locale !== locale) settings.getState().setLocale(locale);
  });
  return () => {
    fromSettings();
    toSettings();
  };
}
