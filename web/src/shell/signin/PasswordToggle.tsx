import { useT } from "../../i18n";

interface PasswordToggleProps {
  visible: boolean;
  onToggle: () => void;
}

/** Eye button inside a password field; left out of the Tab order so typing flows field to field. */
export function PasswordToggle({ visible, onToggle }: PasswordToggleProps) {
  const t = useT();
  const label = visible ? t("auth.hidePassword") : t("auth.showPassword");
  return (
    <button
      type="button"
      className="password-toggle"
      tabIndex={-1}
      aria-label={label}
      aria-pressed={visible}
      title={label}
      onClick={onToggle}
    >
      <svg viewBox="0 0 24 24" aria-hidden="true">
        <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" />
        <circle cx="12" cy="12" r="3" />
        {visible ? null : <path d="M4 4l16 16" />}
      </svg>
    </button>
  );
}
