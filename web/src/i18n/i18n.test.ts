// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";

import en from "../../../i18n/en.json";
import nl from "../../../i18n/nl.json";
import {
  LOCALE_STORAGE_KEY,
  resetLocaleForTest,
  setLocale,
  t,
  takeLegacyLocale,
  type TextKey,
  type TextValues,
  translate,
} from ".";

const cases: [string, string, TextValues | undefined, string, string][] = [
  ["a key in both languages", "auth.login", undefined, "en", "Log in"],
  ["Dutch by default", "auth.login", undefined, "nl", "Inloggen"],
  ["an unknown language falls back to Dutch", "auth.login", undefined, "fr", "Inloggen"],
  ["a key missing everywhere is the key", "no.such.key", undefined, "en", "no.such.key"],
  ["placeholders in Dutch", "auth.success.welcomeName", { name: "Eva" }, "nl", "Welkom, Eva"],
  ["placeholders in English", "welcome.titleNamed", { name: "Eva" }, "en", "Welcome, Eva!"],
  ["numbers become text", "auth.success.welcomeName", { name: 3 }, "en", "Welcome, 3"],
  [
    "a value holding {name} is not expanded",
    "auth.success.welcomeName",
    { name: "{name}" },
    "nl",
    "Welkom, {name}",
  ],
  ["a count in Dutch", "sidebar.inboxTooltip", { count: 3 }, "nl", "3 ongelezen in inbox"],
  ["a count in English", "sidebar.inboxTooltip", { count: 3 }, "en", "3 unread in inbox"],
  [
    "a placeholder without a value stays",
    "auth.success.welcomeName",
    { other: "x" },
    "nl",
    "Welkom, {name}",
  ],
];

const KNOWN_PLACEHOLDERS = new Set([
  "name",
  "count",
  "email",
  "days",
  "seconds",
  "message",
  "id",
  "total",
  "domains",
  "provider",
  // the agenda's
  "key",
  "title",
  "start",
  "end",
  "time",
  "url",
  "reason",
  "n",
]);

function placeholders(text: string): string[] {
  return [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]!);
}

const dictionaries: [string, Record<string, string>][] = [
  ["nl", nl],
  ["en", en],
];

describe("translate", () => {
  it.each(cases)("%s", (_case, key, values, language, expected) => {
    expect(translate(key as TextKey, values, language)).toBe(expected);
  });

  it("falls back to Dutch for a key only the Dutch dictionary holds", async () => {
    const { default: dictionary } = await import("../../../i18n/en.json");
    const saved = (dictionary as Record<string, string>)["common.save"];
    delete (dictionary as Record<string, string>)["common.save"];
    try {
      expect(translate("common.save", undefined, "en")).toBe("Opslaan");
    } finally {
      (dictionary as Record<string, string>)["common.save"] = saved!;
    }
  });

  it("takes only keys of the dictionary", () => {
    // @ts-expect-error a key the dictionary lacks fails type checking
    expect(t("no.such.key")).toBe("no.such.key");
  });
});

describe("the dictionaries", () => {
  it("hold the same keys in both languages", () => {
    expect(Object.keys(en).sort()).toEqual(Object.keys(nl).sort());
  });

  it("have a text for every key in both languages", () => {
    const empty = dictionaries.flatMap(([language, dictionary]) =>
      Object.entries(dictionary)
        .filter(([, text]) => text.trim() === "")
        .map(([key]) => `${language}: ${key}`),
    );
    expect(empty).toEqual([]);
  });

  it("keep every Dutch placeholder in the English text, with a known name", () => {
    const english: Record<string, string> = en;
    const faults: string[] = [];
    for (const [key, text] of Object.entries(nl)) {
      for (const name of placeholders(text)) {
        if (!KNOWN_PLACEHOLDERS.has(name)) faults.push(`${key}: unknown {${name}}`);
        if (!placeholders(english[key] ?? "").includes(name))
          faults.push(`${key}: en lacks {${name}}`);
      }
    }
    expect(faults).toEqual([]);
  });
});

describe("current language", () => {
  afterEach(resetLocaleForTest);

  it("switches t() with setLocale", () => {
    expect(t("auth.register")).toBe("Account aanmaken");
    setLocale("en");
    expect(t("auth.register")).toBe("Create account");
    expect(document.documentElement.lang).toBe("en");
  });

  it.each([
    ["en", "en"],
    ["xx", null],
  ])("takes the old language key %s once", (stored, expected) => {
    localStorage.setItem(LOCALE_STORAGE_KEY, stored);
    expect(takeLegacyLocale(localStorage)).toBe(expected);
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBeNull();
    expect(takeLegacyLocale(localStorage)).toBeNull();
  });
});
