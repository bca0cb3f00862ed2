import "./languageToggle.css";

import { type Locale, setLocale, useLocale } from "../i18n";

const LOCALES: readonly Locale[] = ["nl", "en"];

/** "NL" / "EN"; the pressed one is the interface language. */
export function LanguageToggle() {
  const locale = useLocale();
  return (
    <div className="language-toggle" role="group" aria-label="Language">
      {LOCALES.map((option) => (
        <button
          key={option}
          type="button"
          className="language-toggle__option"
          aria-pressed={locale === option}
          onClick={() => {
            setLocale(option);
          }}
        >
          {option.toUpperCase()}
        </button>
      ))}
    </div>
  );
}
