// The interface's text lookup. The language is the `locale` of the settings record and the lookup
// rule is the engine's; the dictionaries (i18n/ at the repository root) are built into the engine.

import { useCallback } from "react";
import { create, type StoreApi, useStore } from "zustand";

import enDictionary from "../../../i18n/en.json";
import nlDictionary from "../../../i18n/nl.json";
import { call, engineModuleLoaded } from "../engine";
import { settingsStore } from "../settings/SettingsStore";
import { defaultStorage } from "../storage/persistedStore";

export type Locale = "nl" | "en";
export type TextValues = Record<string, string | number>;

/** Where the language was kept before the settings record held it; moved once. */
export const LOCALE_STORAGE_KEY = "tarvel-locale";

export function isLocale(value: unknown): value is Locale {
  return value === "nl" || value === "en";
}

// Before the engine is loaded (the boot error screen, tests that do not load it) the texts come
// straight from the Dutch-first dictionaries, without placeholders being a concern of this file.
const earlyDictionaries: Readonly<Record<Locale, Readonly<Record<string, string>>>> = {
  nl: nlDictionary,
  en: enDictionary,
};

function earlyTranslate(key: string, values: TextValues | undefined, language: Locale): string {
  const text = earlyDictionaries[language][key] ?? earlyDictionaries.nl[key] ?? key;
  if (!values) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

/** Language → Dutch → the key itself; placeholders are filled in one pass. */
export function translate(key: string, values: TextValues | undefined, language: string): string {
  const locale = isLocale(language) ? language : "nl";
  if (!engineModuleLoaded()) return earlyTranslate(key, values, locale);
  return call(
    "i18n.translate",
    values ? { key, values, language: locale } : { key, language: locale },
  );
}

// Until the settings record can be loaded the language is Dutch, kept here.
const earlyLocale = create<{ locale: Locale }>(() => ({ locale: "nl" }));

let legacyMoved = false;

function moveLegacyLocale(): void {
  legacyMoved = true;
  try {
    const storage = defaultStorage();
    const stored = storage?.getItem(LOCALE_STORAGE_KEY);
    if (stored === null || stored === undefined) return;
    // Until now this key was the only place the choice was kept, so it wins.
    if (isLocale(stored)) settingsStore().getState().setLocale(stored);
    storage?.removeItem(LOCALE_STORAGE_KEY);
  } catch {
    // Storage that refuses leaves the old key for the next start.
  }
}

type LocaleHolder = StoreApi<{ locale: Locale; setLocale?: (locale: Locale) => void }>;

function localeStore(): LocaleHolder {
  if (!engineModuleLoaded()) return earlyLocale;
  if (!legacyMoved) moveLegacyLocale();
  return settingsStore();
}

export function getLocale(): Locale {
  return localeStore().getState().locale;
}

export function setLocale(locale: Locale): void {
  if (!isLocale(locale)) return;
  const store = localeStore();
  const { setLocale: set } = store.getState();
  if (set) set(locale);
  else store.setState({ locale });
  if (typeof document !== "undefined") document.documentElement.lang = locale;
}

export function useLocale(): Locale {
  return useStore(localeStore(), (state) => state.locale);
}

// Outside React (stores, toasts): the current language at the moment of the call.
export function t(key: string, values?: TextValues): string {
  return translate(key, values, getLocale());
}

export type TextFunction = (key: string, values?: TextValues) => string;

// Inside React: a new function whenever the language changes, so every user re-renders.
export function useT(): TextFunction {
  const locale = useLocale();
  return useCallback((key, values) => translate(key, values, locale), [locale]);
}

/** For tests: look for the old language key again at the next use. */
export function resetLocaleForTest(): void {
  legacyMoved = false;
  earlyLocale.setState({ locale: "nl" });
}
