// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { applyEarlyAppearance } from "./earlyAppearance";

const root = document.documentElement;

function published() {
  return {
    theme: root.dataset.theme,
    density: root.dataset.density,
    accent: root.style.getPropertyValue("--accent") || undefined,
  };
}

function systemPrefers(scheme: "light" | "dark" | "none") {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: scheme !== "none" && query.includes(scheme),
  }));
}

const settings = (appearance: unknown) => JSON.stringify({ state: { appearance }, version: 17 });

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute("data-theme");
  root.removeAttribute("data-density");
  root.removeAttribute("style");
  systemPrefers("light");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("applyEarlyAppearance", () => {
  it.each([
    {
      case: "a full record",
      stored: settings({ theme: "dark", density: "compact", accentColor: " #6366F1 " }),
      expected: { theme: "dark", density: "compact", accent: "#6366F1" },
    },
    {
      case: "values outside the choices",
      stored: settings({ theme: "sepia", density: "cosy", accentColor: "#abc" }),
      expected: { theme: "light", density: "comfortable", accent: "#14b8a6" },
    },
    {
      case: "an appearance without fields",
      stored: settings({}),
      expected: { theme: "light", density: "comfortable", accent: "#14b8a6" },
    },
    // The record is {state, version}: an appearance at the top level is not the stored one.
    {
      case: "appearance outside state",
      stored: JSON.stringify({ appearance: { theme: "dark" } }),
      expected: {},
    },
    { case: "no record", stored: null, expected: {} },
    { case: "bad JSON", stored: "{state:", expected: {} },
    { case: "a record without state", stored: JSON.stringify({ version: 17 }), expected: {} },
  ])("publishes $case as $expected", ({ stored, expected }) => {
    if (stored !== null) localStorage.setItem("tarvel-settings", stored);
    applyEarlyAppearance();
    expect(published()).toEqual({
      theme: undefined,
      density: undefined,
      accent: undefined,
      ...expected,
    });
  });

  it.each([
    { system: "light", theme: "light" },
    { system: "dark", theme: "dark" },
    { system: "none", theme: "dark" },
  ] as const)("resolves the system theme with the system at $system to $theme", (row) => {
    systemPrefers(row.system);
    localStorage.setItem("tarvel-settings", settings({ theme: "system" }));
    applyEarlyAppearance();
    expect(root.dataset.theme).toBe(row.theme);
  });

  it("leaves the defaults when storage refuses to be read", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => applyEarlyAppearance()).not.toThrow();
    expect(published()).toEqual({ theme: undefined, density: undefined, accent: undefined });
  });
});
