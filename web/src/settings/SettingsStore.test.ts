// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { settingsDefaults } from "../engine";
import { initEngineForTests } from "../engine/testing";
import { cachedCredential, resetCredentialsForTest } from "../host/credentials";
import {
  initSettings,
  resetSettingsStoreForTest,
  SETTINGS_STORAGE_KEY,
  settingsStore,
} from "./SettingsStore";

beforeAll(initEngineForTests);

const stored = () =>
  JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? "null") as {
    state: Record<string, Record<string, unknown>>;
    version: number;
  };

const store = (record?: unknown) => {
  if (record !== undefined) localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(record));
  return initSettings();
};

// The system's colour preference as a media query the test can flip.
function fakeSystemScheme(light: boolean) {
  const listeners = new Set<() => void>();
  const state = { light };
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query.includes("light") ? state.light : !state.light;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  }));
  return (next: boolean) => {
    state.light = next;
    for (const listener of listeners) listener();
  };
}

describe("SettingsStore", () => {
  beforeEach(() => {
    localStorage.clear();
    resetSettingsStoreForTest();
    resetCredentialsForTest();
    document.documentElement.removeAttribute("data-theme");
    document.documentElement.removeAttribute("style");
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("loads an old record through the engine's migration and writes it back as version 17", async () => {
    const settings = await store({
      version: 16,
      state: { reminders: { waitingWarnDays: 2 }, calendar: { dayStartHour: 7 } },
    });
    expect(settings.getState().reminders.mailboxScope).toBe("merged");
    expect(settings.getState().calendar.dayStartHour).toBe(7);
    expect(stored().version).toBe(17);
    expect(stored().state.reminders?.mailboxScope).toBe("merged");
  });

  it("moves plain-text credentials out of the stored record and keeps them in the credential store", async () => {
    const defaults = structuredClone(settingsDefaults);
    const settings = await store({
      version: 17,
      state: { integrations: { ...defaults.integrations, linearApiKey: "lin-1" } },
    });
    expect(settings.getState().integrations.linearApiKey).toBe("lin-1");
    expect(stored().state.integrations?.linearApiKey).toBe("");
    expect(cachedCredential("integration.linearApiKey")).toBe("lin-1");

    settings.getState().setIntegrations({ crmApiKey: "crm-2", slackChannel: "#team" });
    expect(stored().state.integrations).toMatchObject({ crmApiKey: "", slackChannel: "#team" });
    expect(cachedCredential("integration.crmApiKey")).toBe("crm-2");

    settings.getState().resetSection("integrations");
    expect(cachedCredential("integration.crmApiKey")).toBeNull();
    expect(cachedCredential("integration.linearApiKey")).toBeNull();
  });

  it("reads the stored credentials back into the record at the next start", async () => {
    (await store()).getState().setIntegrations({ taskProviderApiKey: "todo-3" });
    resetSettingsStoreForTest();
    expect((await store()).getState().integrations.taskProviderApiKey).toBe("todo-3");
    expect(stored().state.integrations?.taskProviderApiKey).toBe("");
  });

  it("keeps the editing rules in its setters", async () => {
    const s = (await store()).getState;
    s().setPrivacy({ cacheSummariesDays: 400 });
    s().setWaitingDays("warn", 9);
    s().setCalendarHour("start", 24);
    s().setUndoSendMs(12_345);
    const category = s().addCategory("   ", "#ef4444");
    s().setAccount({ displayName: "Eva" });
    expect(s().privacy.cacheSummariesDays).toBe(365);
    expect(s().reminders).toMatchObject({ waitingWarnDays: 9, waitingUrgentDays: 9 });
    expect(s().calendar).toMatchObject({ dayStartHour: 23, dayEndHour: 24 });
    expect(s().compose.undoSendMs).toBe(12_000);
    expect(category.name).toBe("Nieuwe categorie");
    expect(s().account.email).toBe(settingsDefaults.account.email);
    expect(stored().state.account?.displayName).toBe("Eva");

    s().setLocale("en");
    s().resetAll();
    expect(s().locale).toBe("nl");
    expect(s().categories).toEqual(settingsDefaults.categories);
  });

  it("publishes the appearance and follows the system while the theme is system", async () => {
    const flip = fakeSystemScheme(true);
    const s = (await store()).getState;
    const root = document.documentElement;
    s().setAppearance({ theme: "system", density: "compact", accentColor: "#ef4444" });
    expect(root.dataset).toMatchObject({ theme: "light", density: "compact" });
    expect(root.style.getPropertyValue("--accent")).toBe("#ef4444");
    expect(root.style.getPropertyValue("--accent-soft")).not.toBe("");
    flip(false);
    expect(root.dataset.theme).toBe("dark");
    s().setAppearance({ theme: "light", accentColor: "no colour" });
    flip(false);
    expect(root.dataset.theme).toBe("light");
    expect(root.style.getPropertyValue("--accent")).toBe("#ef4444");
  });

  it("keeps a change in memory when storage refuses the write", async () => {
    const s = (await store()).getState;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    s().setAudio({ send: false });
    expect(settingsStore().getState().audio.send).toBe(false);
    expect(warn).toHaveBeenCalledWith(
      expect.stringContaining('"tarvel-settings"'),
      expect.anything(),
    );
  });
});
