// The console's two dialogs beside the shared confirmation: a failure message with one answer,
// and a confirmation that needs the account's address typed before it can go ahead.

import { type FormEvent, useEffect, useId, useRef, useState } from "react";

export function MessageDialog({ message, onClose }: { message: string; onClose: () => void }) {
  const id = useId();
  const button = useRef<HTMLButtonElement>(null);
  useEffect(() => button.current?.focus(), []);
  return (
    <div className="overlay-backdrop confirm-dialog__backdrop">
      <section
        className="confirm-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-label={message}
        aria-describedby={`${id}-message`}
        onKeyDown={(event) => {
          if (event.key === "Escape") onClose();
        }}
      >
        <p id={`${id}-message`}>{message}</p>
        <div className="confirm-dialog__actions">
          <button
            ref={button}
            type="button"
            className="confirm-dialog__button confirm-dialog__button--confirm"
            onClick={onClose}
          >
            OK
          </button>
        </div>
      </section>
    </div>
  );
}

interface TypedConfirmProps {
  message: string;
  /** What must be typed (compared trimmed and without regard to case). */
  expected: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function TypedConfirmDialog({
  message,
  expected,
  confirmLabel,
  onConfirm,
  onCancel,
}: TypedConfirmProps) {
  const id = useId();
  const [typed, setTyped] = useState("");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const matches = typed.trim().toLowerCase() === expected.trim().toLowerCase();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (matches) onConfirm();
  };
  return (
    <div className="overlay-backdrop confirm-dialog__backdrop">
      <form
        className="confirm-dialog admin-typed"
        role="alertdialog"
        aria-modal="true"
        aria-label={message}
        aria-describedby={`${id}-message`}
        onSubmit={submit}
        onKeyDown={(event) => {
          if (event.key === "Escape") onCancel();
        }}
      >
        <p id={`${id}-message`}>{message}</p>
        <label className="field">
          <span className="field__label">Typ het e-mailadres om te bevestigen</span>
          <input
            ref={field}
            className="field__input"
            value={typed}
            autoComplete="off"
            spellCheck={false}
            onChange={(event) => setTyped(event.target.value)}
          />
        </label>
        <div className="confirm-dialog__actions">
          <button type="button" className="confirm-dialog__button" onClick={onCancel}>
            Annuleren
          </button>
          <button
            type="submit"
            className="confirm-dialog__button confirm-dialog__button--confirm"
            data-destructive="true"
            disabled={!matches}
          >
            {confirmLabel}
          </button>
        </div>
      </form>
    </div>
  );
}
