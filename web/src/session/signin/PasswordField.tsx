import type { ReactNode } from "react";

import { useT } from "../../i18n";

/**
 * The eye inside the field: "skip-tab" leaves it out of the Tab order so typing flows from field
 * to field, "tab-stop" makes it a stop of its own; a confirmation field has "none" and follows
 * the field above it.
 */
export type PasswordToggleKind = "skip-tab" | "tab-stop" | "none";

interface PasswordFieldProps {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  /** Shared by a password and its confirmation, so one toggle shows both. */
  visible: boolean;
  onToggleVisible: () => void;
  toggle: PasswordToggleKind;
  autoComplete: "current-password" | "new-password";
  placeholder: string;
  id?: string;
  required?: boolean;
  disabled?: boolean;
}

interface PasswordToggleProps {
  visible: boolean;
  onToggle: () => void;
  tabStop: boolean;
}

function PasswordToggle({ visible, onToggle, tabStop }: PasswordToggleProps) {
  const t = useT();
  const label = visible ? t("auth.hidePassword") : t("auth.showPassword");
  return (
    <button
      type="button"
      className="password-toggle"
      tabIndex={tabStop ? undefined : -1}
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
  toggle,
  ...inputProps
}: PasswordFieldProps) {
  const input = (
    <input
      {...inputProps}
      className="field__input"
      type={visible ? "text" : "password"}
      value={value}
      onChange={(event) => onChange(event.target.value)}
    />
  );
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      {toggle === "none" ? (
        input
      ) : (
        <span className="field__with-action">
          {input}
          <PasswordToggle
            visible={visible}
            onToggle={onToggleVisible}
            tabStop={toggle === "tab-stop"}
          />
        </span>
      )}
    </label>
  );
}
