// The user's preference record. Loading, migration and every editing rule live in the engine;
// this store holds the record for the interface, writes it after each change, publishes the
// appearance on the root element and keeps the integration credentials out of the stored text.

import type { StoreApi, UseBoundStore } from "zustand";
import { useStore } from "zustand";

import {
  call,
  type Category,
  type CredentialField,
  type Language,
  randomBase36,
  type Settings,
  settingsDefaults,
  type SettingsSection,
} from "../engine";
import { deleteCredential, readCredential, writeCredential } from "../host/credentials";
import {
  createPersistedStore,
  type PersistOptions,
  persistOptions,
  writePersisted,
} from "../storage/persistedStore";
import { secretName, STORED_STATE } from "../storage/storedState";

export const SETTINGS_STORAGE_KEY = STORED_STATE.settings.key;

export const CREDENTIAL_FIELDS: readonly CredentialField[] = STORED_STATE.settings.secretFields;

/** The name a credential field is kept under in the credential store. */
export const credentialName = (field: CredentialField): string => secretName("settings", field);

type Patch<K extends SettingsSection> = Partial<Settings[K]>;

export interface SettingsActions {
  setAccount(patch: Patch<"account">): void;
  setCompose(patch: Patch<"compose">): void;
  setAI(patch: Patch<"ai">): void;
  setReminders(patch: Patch<"reminders">): void;
  setAppearance(patch: Patch<"appearance">): void;
  setCalendar(patch: Patch<"calendar">): void;
  setPrivacy(patch: Partial<Record<keyof Settings["privacy"], unknown>>): void;
  setNotifications(patch: Patch<"notifications">): void;
  setIntegrations(patch: Patch<"integrations">): void;
  setAudio(patch: Patch<"audio">): void;
  /** Sets warn or urgent days keeping warn <= urgent. */
  setWaitingDays(which: "warn" | "urgent", days: number): void;
  /** Sets the calendar's first or last hour keeping start < end. */
  setCalendarHour(which: "start" | "end", hour: number): void;
  /** Sets the start or end of the working hours keeping start < end. */
  setWorkHour(which: "start" | "end", hour: number): void;
  /** Whole seconds, 0..30 000 ms. */
  setUndoSendMs(ms: number): void;
  toggleWorkday(day: number): void;
  setCalendarEventColor(eventId: string, color: string): void;
  removeCalendarEventColor(eventId: string): void;
  setLocale(locale: Language): void;
  addCategory(name: string, color: string): Category;
  updateCategory(id: string, patch: Partial<Category>): void;
  removeCategory(id: string): void;
  reorderCategories(ids: readonly string[]): void;
  resetSection(section: SettingsSection): void;
  resetAll(): void;
}

export type SettingsState = Settings & SettingsActions;

function settingsOf(state: Settings): Settings {
  const { version, locale, account, compose, ai, reminders, categories, appearance } = state;
  const { calendar, privacy, notifications, integrations, audio } = state;
  return {
    account,
    compose,
    ai,
    reminders,
    categories,
    appearance,
    calendar,
    privacy,
    notifications,
    integrations,
    audio,
    locale,
    version,
  };
}

// Credentials found in plain text while loading, moved to the credential store by initSettings.
let plainCredentials: Partial<Record<CredentialField, string>> = {};

function storageOptions(storage?: () => Storage | null): PersistOptions<Settings> {
  return persistOptions<Settings>("settings", {
    defaults: () => structuredClone(settingsDefaults),
    load: (text) => {
      const { settings, rewrite } = call("settings.load", text === null ? {} : { text });
      const { credentials } = call("settings.splitCredentials", { settings });
      plainCredentials = credentials;
      // With plain-text credentials the record is rewritten only once they are safely moved.
      return { state: settings, rewrite: rewrite && Object.keys(credentials).length === 0 };
    },
    filter: (state) => call("settings.splitCredentials", { settings: settingsOf(state) }).settings,
    ...(storage ? { storage } : {}),
  });
}

function createSettingsStore(options: PersistOptions<Settings>) {
  return createPersistedStore<Settings, SettingsActions>("settings", options, (set, get) => {
    const section =
      <K extends SettingsSection>(name: K) =>
      (patch: Patch<K>) => {
        set((state) => ({ [name]: { ...state[name], ...patch } }));
      };
    return {
      setAccount: section("account"),
      setCompose: section("compose"),
      setAI: section("ai"),
      setReminders: section("reminders"),
      setAppearance: section("appearance"),
      setCalendar: section("calendar"),
      setPrivacy: (patch) => {
        set((state) => ({
          privacy: call("settings.setPrivacy", { privacy: state.privacy, patch }),
        }));
      },
      setNotifications: section("notifications"),
      setIntegrations: section("integrations"),
      setAudio: section("audio"),
      setWaitingDays: (which, days) => {
        set((state) => ({
          reminders: call("settings.waitingDays", {
            reminders: state.reminders,
            set: which,
            value: days,
          }),
        }));
      },
      setCalendarHour: (which, hour) => {
        set(({ calendar }) => {
          const range = call("settings.hourRange", {
            start: calendar.dayStartHour,
            end: calendar.dayEndHour,
            set: which,
            value: hour,
          });
          return { calendar: { ...calendar, dayStartHour: range.start, dayEndHour: range.end } };
        });
      },
      setWorkHour: (which, hour) => {
        set(({ notifications }) => {
          const range = call("settings.hourRange", {
            start: notifications.workStartHour,
            end: notifications.workEndHour,
            set: which,
            value: hour,
          });
          return {
            notifications: { ...notifications, workStartHour: range.start, workEndHour: range.end },
          };
        });
      },
      setUndoSendMs: (ms) => {
        set(({ compose }) => ({
          compose: { ...compose, undoSendMs: call("settings.undoSendMs", { ms }) },
        }));
      },
      toggleWorkday: (day) => {
        set(({ calendar }) => ({
          calendar: {
            ...calendar,
            workdays: call("settings.toggleWorkday", { workdays: calendar.workdays, day }),
          },
        }));
      },
      setCalendarEventColor: (eventId, color) => {
        set(({ calendar }) => ({
          calendar: {
            ...calendar,
            eventColorById: { ...calendar.eventColorById, [eventId]: color },
          },
        }));
      },
      removeCalendarEventColor: (eventId) => {
        set(({ calendar }) => {
          const eventColorById = { ...calendar.eventColorById };
          delete eventColorById[eventId];
          return { calendar: { ...calendar, eventColorById } };
        });
      },
      setLocale: (locale) => {
        set({ locale });
      },
      addCategory: (name, color) => {
        const { categories, category } = call("settings.addCategory", {
          categories: get().categories,
          name,
          color,
          now: Date.now(),
          random: randomBase36(4),
        });
        set({ categories });
        return category;
      },
      updateCategory: (id, patch) => {
        set((state) => ({
          categories: call("settings.updateCategory", { categories: state.categories, id, patch }),
        }));
      },
      removeCategory: (id) => {
        set((state) => ({
          categories: call("settings.removeCategory", { categories: state.categories, id }),
        }));
      },
      reorderCategories: (ids) => {
        set((state) => ({
          categories: call("settings.reorderCategories", { categories: state.categories, ids }),
        }));
      },
      resetSection: (name) => {
        set((state) => ({
          [name]: call("settings.resetSection", { settings: settingsOf(state), section: name })[
            name
          ],
        }));
      },
      resetAll: () => {
        set(structuredClone(settingsDefaults));
      },
    };
  });
}

// Appearance: theme, density and accent tokens on the root element.

const LIGHT_QUERY = "(prefers-color-scheme: light)";
const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersLight(): boolean | null {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return null;
  if (window.matchMedia(LIGHT_QUERY).matches) return true;
  if (window.matchMedia(DARK_QUERY).matches) return false;
  return null;
}

/** Publishes the appearance: `data-theme`, `data-density` and the `--accent*` properties. */
export function applyAppearance(appearance: Partial<Settings["appearance"]>): void {
  if (typeof document === "undefined") return;
  const root = document.documentElement;
  const light = systemPrefersLight();
  const resolved = call(
    "settings.appearance",
    light === null ? { appearance } : { appearance, systemPrefersLight: light },
  );
  root.dataset.theme = resolved.theme;
  if (resolved.density) root.dataset.density = resolved.density;
  if (resolved.accent) {
    for (const [name, value] of Object.entries(resolved.accent) as [string, string][]) {
      root.style.setProperty(`--${name}`, value);
    }
  }
}

// Credentials: the record in memory holds them, the stored text never does.

let hydratingCredentials = false;

function keepCredentials(previous: Settings["integrations"], next: Settings["integrations"]): void {
  if (hydratingCredentials || previous === next) return;
  for (const field of CREDENTIAL_FIELDS) {
    if (previous[field] === next[field]) continue;
    const name = credentialName(field);
    const saving = next[field] ? writeCredential(name, next[field]) : deleteCredential(name);
    saving.catch((error: unknown) => {
      console.warn(`[tarvel] sleutel ${name} kon niet worden bewaard`, error);
    });
  }
}

async function moveAndReadCredentials(store: SettingsStoreApi, options: PersistOptions<Settings>) {
  const found = plainCredentials;
  plainCredentials = {};
  const moved = Object.entries(found) as [CredentialField, string][];
  for (const [field, value] of moved) await writeCredential(credentialName(field), value);
  if (moved.length > 0) writePersisted(options, store.getState());

  const values: Partial<Settings["integrations"]> = {};
  for (const field of CREDENTIAL_FIELDS) {
    const value = found[field] ?? (await readCredential(credentialName(field)));
    if (value) values[field] = value;
  }
  if (Object.keys(values).length === 0) return;
  hydratingCredentials = true;
  try {
    store.getState().setIntegrations(values);
  } finally {
    hydratingCredentials = false;
  }
}

// One store per run, made once the engine is loaded (initSettings at boot).

export type SettingsStoreApi = UseBoundStore<StoreApi<SettingsState>>;

let instance: SettingsStoreApi | null = null;
let unwatchSystem: (() => void) | null = null;

function watchSystemScheme(store: SettingsStoreApi): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(LIGHT_QUERY);
  const onChange = () => {
    const { appearance } = store.getState();
    if (appearance.theme === "system") applyAppearance(appearance);
  };
  query.addEventListener("change", onChange);
  return () => {
    query.removeEventListener("change", onChange);
  };
}

function open(storage?: () => Storage | null): {
  store: SettingsStoreApi;
  options: PersistOptions<Settings>;
} {
  const options = storageOptions(storage);
  const store = createSettingsStore(options);
  store.subscribe((next, previous) => {
    if (next.appearance !== previous.appearance) applyAppearance(next.appearance);
    keepCredentials(previous.integrations, next.integrations);
  });
  applyAppearance(store.getState().appearance);
  unwatchSystem = watchSystemScheme(store);
  instance = store;
  return { store, options };
}

/**
 * Loads the record (the engine must be loaded), applies the appearance, moves credentials found
 * in plain text to the credential store and reads the stored ones into the record.
 */
export async function initSettings(storage?: () => Storage | null): Promise<SettingsStoreApi> {
  const { store, options } = instance
    ? { store: instance, options: storageOptions(storage) }
    : open(storage);
  try {
    await moveAndReadCredentials(store, options);
  } catch (error) {
    // The settings still work; only the integrations lack their keys for this run.
    console.warn("[tarvel] integratiesleutels konden niet worden gelezen", error);
  }
  return store;
}

/** The store of this run; made on first use when boot has not made it yet. */
export function settingsStore(): SettingsStoreApi {
  return instance ?? open().store;
}

export function useSettings<T>(selector: (state: SettingsState) => T): T {
  return useStore(settingsStore(), selector);
}

/** For tests: forget the store so the next use reads storage again. */
export function resetSettingsStoreForTest(): void {
  unwatchSystem?.();
  unwatchSystem = null;
  instance = null;
  plainCredentials = {};
}
