// The interface's text lookup: the dictionaries (i18n/ at the repository root, also built into the
// engine for its own texts) are looked up here, without crossing into the engine on every call.
// The language lives in this module's store; the app keeps it in step with the settings record.

import { useCallback } from "react";
import { create } from "zustand";

import enDictionary from "../../../i18n/en.json";
import nlDictionary from "../../../i18n/nl.json";
import { STORED_STATE } from "../storage/storedState";

export type Locale = "nl" | "en";
/** Every text of the interface; Dutch is the complete dictionary. */
export type TextKey = keyof typeof nlDictionary;
export type TextValues = Record<string, string | number>;

/** Where the language was kept before the settings record held it. */
export const LOCALE_STORAGE_KEY = STORED_STATE.legacyLocale.key;

export function isLocale(value: unknown): value is Locale {
  return value === "nl" || value === "en";
}

const dictionaries: Readonly<Record<Locale, Readonly<Record<string, string>>>> = {
  nl: nlDictionary,
  en: enDictionary,
};

/** Language → Dutch → the key itself; placeholders are filled in one pass. */
export function translate(key: TextKey, values: TextValues | undefined, language: string): string {
  const locale = isLocale(language) ? language : "nl";
  const text = dictionaries[locale][key] ?? dictionaries.nl[key] ?? key;
  if (!values) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

/** The current language; Dutch until the app has read the settings record. */
export const useLocaleStore = create<{ locale: Locale }>(() => ({ locale: "nl" }));

export function getLocale(): Locale {
  return useLocaleStore.getState().locale;
}

export function setLocale(locale: Locale): void {
  if (!isLocale(locale)) return;
  useLocaleStore.setState({ locale });
  if (typeof document !== "undefined") document.documentElement.lang = locale;
}

export function useLocale(): Locale {
  return useLocaleStore((state) => state.locale);
}

/** Takes the language kept under the old key (null when there is none) and removes the key. */
export function takeLegacyLocale(storage: Storage | null): Locale | null {
  try {
    const stored = storage?.getItem(LOCALE_STORAGE_KEY) ?? null;
    if (stored === null) return null;
    storage?.removeItem(LOCALE_STORAGE_KEY);
    return isLocale(stored) ? stored : null;
  } catch {
    // Storage that refuses leaves the old key for the next start.
    return null;
  }
}

// Outside React (stores, toasts): the current language at the moment of the call.
export function t(key: TextKey, values?: TextValues): string {
  return translate(key, values, getLocale());
}

export type TextFunction = (key: TextKey, values?: TextValues) => string;

// Inside React: a new function whenever the language changes, so every user re-renders.
export function useT(): TextFunction {
  const locale = useLocale();
  return useCallback((key, values) => translate(key, values, locale), [locale]);
}

/** For tests: back to Dutch. */
export function resetLocaleForTest(): void {
  useLocaleStore.setState({ locale: "nl" });
}
