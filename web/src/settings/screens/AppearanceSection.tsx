// Settings → Verschijning: theme, density, accent colour and the interface language.

import { useId } from "react";

import { accentSwatches, type Density, type ThemeSetting } from "../../engine";
import { type Locale, setLocale, type TextKey, useLocale, useT } from "../../i18n";
import { settingsStore, useSettings } from "../SettingsStore";
import { SwatchPicker } from "./SwatchPicker";

interface Choice<V extends string> {
  value: V;
  labelKey: TextKey;
}

const THEMES: Choice<ThemeSetting>[] = [
  { value: "system", labelKey: "appearance.themeSystem" },
  { value: "light", labelKey: "appearance.themeLight" },
  { value: "dark", labelKey: "appearance.themeDark" },
];

const DENSITIES: Choice<Density>[] = [
  { value: "comfortable", labelKey: "appearance.densityComfortable" },
  { value: "compact", labelKey: "appearance.densityCompact" },
];

const LANGUAGES: Choice<Locale>[] = [
  { value: "nl", labelKey: "appearance.langNL" },
  { value: "en", labelKey: "appearance.langEN" },
];

/** A segmented choice: one radio group, so arrow keys move between the options. */
function Segmented<V extends string>({
  labelKey,
  descKey,
  choices,
  value,
  onChange,
}: {
  labelKey: TextKey;
  descKey: TextKey;
  choices: readonly Choice<V>[];
  value: V;
  onChange: (value: V) => void;
}) {
  const t = useT();
  const name = useId();
  return (
    <fieldset className="settings-row settings-row--field">
      <legend className="settings-row__text">
        <strong>{t(labelKey)}</strong>
        <span>{t(descKey)}</span>
      </legend>
      <div className="segmented">
        {choices.map((choice) => (
          <label key={choice.value} className="segmented__option">
            <input
              type="radio"
              name={name}
              value={choice.value}
              checked={choice.value === value}
              onChange={() => onChange(choice.value)}
            />
            <span>{t(choice.labelKey)}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}

export function AppearanceSection() {
  const t = useT();
  const appearance = useSettings((s) => s.appearance);
  const locale = useLocale();
  const setAppearance = (patch: Partial<typeof appearance>) => {
    settingsStore().getState().setAppearance(patch);
  };

  return (
    <section className="settings-section" aria-labelledby="settings-appearance-title">
      <header className="settings-section__head">
        <h2 id="settings-appearance-title">{t("appearance.title")}</h2>
        <p>{t("appearance.lead")}</p>
      </header>

      <section className="settings-group" aria-labelledby="appearance-theme">
        <h3 id="appearance-theme">{t("appearance.themeGroup")}</h3>
        <Segmented
          labelKey="appearance.colorScheme"
          descKey="appearance.colorSchemeDesc"
          choices={THEMES}
          value={appearance.theme}
          onChange={(theme) => setAppearance({ theme })}
        />
        <Segmented
          labelKey="appearance.density"
          descKey="appearance.densityDesc"
          choices={DENSITIES}
          value={appearance.density}
          onChange={(density) => setAppearance({ density })}
        />
        <div className="settings-row settings-row--field">
          <div className="settings-row__text">
            <strong>{t("appearance.accentColor")}</strong>
            <span>{t("appearance.accentColorDesc")}</span>
          </div>
          <SwatchPicker
            label={t("appearance.accentColor")}
            swatches={accentSwatches}
            value={appearance.accentColor}
            onChange={(accentColor) => setAppearance({ accentColor })}
          />
        </div>
      </section>

      <section className="settings-group" aria-labelledby="appearance-language">
        <h3 id="appearance-language">{t("appearance.languageGroup")}</h3>
        <Segmented
          labelKey="appearance.interfaceLanguage"
          descKey="appearance.interfaceLanguageDesc"
          choices={LANGUAGES}
          value={locale}
          onChange={setLocale}
        />
      </section>

      <button
        type="button"
        className="settings-reset"
        onClick={() => {
          settingsStore().getState().resetSection("appearance");
          setLocale("nl");
        }}
      >
        {t("appearance.resetButton")}
      </button>
    </section>
  );
}
