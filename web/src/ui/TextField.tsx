import type { InputHTMLAttributes, ReactNode } from "react";

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "className"> & {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
};

/** A labelled text input in the shared field style (styles/fields.css). */
export function TextField({ label, value, onChange, ...input }: Props) {
  return (
    <label className="field">
      <span className="field__label">{label}</span>
      <input
        className="field__input"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        {...input}
      />
    </label>
  );
}
