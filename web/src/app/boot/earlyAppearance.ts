// The stored theme, density and accent, put on the page before anything is drawn and before the
// engine has loaded, so a dark installation does not flash light at start. Only this small
// subset: the settings store publishes the full set of tokens once the settings are loaded.

import { STORED_STATE } from "../../storage/storedState";

const SETTINGS_KEY = STORED_STATE.settings.key;
const DEFAULT_ACCENT = "#14b8a6";
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

type Theme = "light" | "dark" | "system";
type Density = "compact" | "comfortable";

interface EarlyAppearance {
  theme: Theme;
  density: Density;
  accent: string;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The appearance in the stored settings record; null when there is no usable record. */
export function storedAppearance(text: string | null): EarlyAppearance | null {
  if (text === null) return null;
  const record = JSON.parse(text) as unknown;
  const appearance = isRecord(record) && isRecord(record.state) ? record.state.appearance : null;
  if (!isRecord(appearance)) return null;
  const { theme, density, accentColor } = appearance;
  const accent = typeof accentColor === "string" ? accentColor.trim() : "";
  return {
    theme: theme === "light" || theme === "dark" ? theme : "system",
    density: density === "compact" ? "compact" : "comfortable",
    accent: HEX_COLOUR.test(accent) ? accent : DEFAULT_ACCENT,
  };
}

/** "system" is light only when the system asks for light; no stated preference means dark. */
function resolvedTheme(theme: Theme): "light" | "dark" {
  if (theme !== "system") return theme;
  return window.matchMedia("(prefers-color-scheme: light)").matches ? "light" : "dark";
}

/** Publishes the stored appearance on the root element; any failure leaves the page's defaults. */
export function applyEarlyAppearance(): void {
  try {
    const appearance = storedAppearance(window.localStorage.getItem(SETTINGS_KEY));
    if (!appearance) return;
    const theme = resolvedTheme(appearance.theme);
    const root = document.documentElement;
    root.dataset.theme = theme;
    root.dataset.density = appearance.density;
    root.style.setProperty("--accent", appearance.accent);
  } catch {
    // No storage, unreadable JSON, no media queries: the page's own defaults stay.
  }
}
