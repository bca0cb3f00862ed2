import type { KeyboardEvent, ReactNode } from "react";

import { useT } from "../../i18n";

// The eye stays out of the Tab order so typing flows from field to field; this key reveals from
// the keyboard instead, in any password field of the form.
const REVEAL_KEY = "Alt+F8";

interface PasswordFieldProps {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  /** Shared by a password and its confirmation, so one toggle shows both. */
  visible: boolean;
  onToggleVisible: () => void;
  /** The eye button; a confirmation field leaves it to the field above it. */
  withToggle?: boolean;
  autoComplete: "current-password" | "new-password";
  placeholder: string;
  id?: string;
  required?: boolean;
  disabled?: boolean;
}

function PasswordToggle({ visible, onToggle }: { visible: boolean; onToggle: () => void }) {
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

/** A labelled password input with a show/hide toggle. */
export function PasswordField({
  label,
  value,
  onChange,
  visible,
  onToggleVisible,
  withToggle = true,
  ...inputProps
}: PasswordFieldProps) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.altKey && event.key === "F8") {
      event.preventDefault();
      onToggleVisible();
    }
  };
  const input = (
    <input
      {...inputProps}
      className="field__input"
      type={visible ? "text" : "password"}
      aria-keyshortcuts={REVEAL_KEY}
      value={value}
      onChange={(event) => onChange(event.target.value)}
      onKeyDown={onKeyDown}
    />
  );
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      {withToggle ? (
        <span className="field__with-action">
          {input}
          <PasswordToggle visible={visible} onToggle={onToggleVisible} />
        </span>
      ) : (
        input
      )}
    </label>
  );
}
