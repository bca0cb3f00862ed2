// The interface's text lookup. The two dictionaries live at the repository root (i18n/) so the
// engine can read the same data; this module only chooses the language and fills placeholders.

import { useCallback } from "react";
import { create } from "zustand";

import enDictionary from "../../../i18n/en.json";
import nlDictionary from "../../../i18n/nl.json";

export type Locale = "nl" | "en";
export type TextValues = Record<string, string | number>;

type Dictionary = Readonly<Record<string, string>>;

const dictionaries: Readonly<Record<Locale, Dictionary>> = {
  nl: nlDictionary,
  en: enDictionary,
};

export const LOCALE_STORAGE_KEY = "tarvel-locale";
const DEFAULT_LOCALE: Locale = "nl";

export function isLocale(value: unknown): value is Locale {
  return value === "nl" || value === "en";
}

// Language → Dutch → the key itself. Placeholders are filled in one pass over the text, so a
// value that itself contains "{name}" is inserted as it stands.
export function translate(key: string, values: TextValues | undefined, language: string): string {
  const dictionary = isLocale(language) ? dictionaries[language] : dictionaries.nl;
  const text = dictionary[key] ?? dictionaries.nl[key] ?? key;
  if (!values) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

// The language is kept in its own small record for now; the settings record takes it over later
// and only these three functions need to follow.
function readStoredLocale(): Locale {
  try {
    const stored = globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY);
    return isLocale(stored) ? stored : DEFAULT_LOCALE;
  } catch {
    return DEFAULT_LOCALE;
  }
}

function writeStoredLocale(locale: Locale): void {
  try {
    globalThis.localStorage?.setItem(LOCALE_STORAGE_KEY, locale);
  } catch {
    // A refused write only loses the choice for the next start.
  }
}

const useLocaleStore = create<{ locale: Locale }>(() => ({ locale: readStoredLocale() }));

export function getLocale(): Locale {
  return useLocaleStore.getState().locale;
}

export function setLocale(locale: Locale): void {
  if (!isLocale(locale)) return;
  writeStoredLocale(locale);
  useLocaleStore.setState({ locale });
  if (typeof document !== "undefined") document.documentElement.lang = locale;
}

export function useLocale(): Locale {
  return useLocaleStore((state) => state.locale);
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
