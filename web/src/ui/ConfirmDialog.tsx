// A modal question with a safe and a confirming answer. Focus starts on the safe answer and
// stays inside; Escape cancels, Enter confirms; focus goes back where it was when it closes.
//
//   const { confirm, dialog } = useConfirm();
//   if (await confirm({ message: "Weg ermee?" })) …;   // render {dialog} somewhere

import "./confirmDialog.css";

import {
  type KeyboardEvent,
  type ReactNode,
  useCallback,
  useEffect,
  useId,
  useRef,
  useState,
} from "react";

import { useT } from "../i18n";

export interface ConfirmOptions {
  message: string;
  title?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  /** The confirming answer destroys something: drawn as a warning. */
  destructive?: boolean;
}

interface ConfirmDialogProps extends ConfirmOptions {
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({
  message,
  title,
  confirmLabel,
  cancelLabel,
  destructive = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const t = useT();
  const id = useId();
  const safe = useRef<HTMLButtonElement>(null);
  const card = useRef<HTMLElement>(null);

  useEffect(() => {
    const before = document.activeElement;
    safe.current?.focus();
    return () => {
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      onCancel();
    } else if (event.key === "Enter") {
      event.preventDefault();
      event.stopPropagation();
      onConfirm();
    } else if (event.key === "Tab") {
      const buttons = Array.from(card.current?.querySelectorAll("button") ?? []);
      const first = buttons[0];
      const last = buttons.at(-1);
      if (event.shiftKey && document.activeElement === first) {
        event.preventDefault();
        last?.focus();
      } else if (!event.shiftKey && document.activeElement === last) {
        event.preventDefault();
        first?.focus();
      }
    }
  };

  return (
    <div className="overlay-backdrop confirm-dialog__backdrop">
      <section
        ref={card}
        className="confirm-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={title ? `${id}-title` : undefined}
        aria-label={title ? undefined : message}
        aria-describedby={`${id}-message`}
        onKeyDown={onKeyDown}
      >
        {title && <h2 id={`${id}-title`}>{title}</h2>}
        <p id={`${id}-message`}>{message}</p>
        <div className="confirm-dialog__actions">
          <button ref={safe} type="button" className="confirm-dialog__button" onClick={onCancel}>
            {cancelLabel ?? t("common.cancel")}
          </button>
          <button
            type="button"
            className="confirm-dialog__button confirm-dialog__button--confirm"
            data-destructive={destructive ? "true" : undefined}
            onClick={onConfirm}
          >
            {confirmLabel ?? t("common.confirm")}
          </button>
        </div>
      </section>
    </div>
  );
}

interface Pending extends ConfirmOptions {
  resolve: (confirmed: boolean) => void;
}

/** A confirmation as a promise; the component that asks renders `dialog`. */
export function useConfirm(): {
  confirm: (options: ConfirmOptions) => Promise<boolean>;
  dialog: ReactNode;
} {
  const [pending, setPending] = useState<Pending | null>(null);

  // A question still open when the asker goes away counts as cancelled.
  const latest = useRef<Pending | null>(null);
  useEffect(() => {
    latest.current = pending;
  }, [pending]);
  useEffect(() => () => latest.current?.resolve(false), []);

  const confirm = useCallback(
    (options: ConfirmOptions) =>
      new Promise<boolean>((resolve) => {
        setPending((previous) => {
          previous?.resolve(false);
          return { ...options, resolve };
        });
      }),
    [],
  );

  const answer = (confirmed: boolean) => {
    pending?.resolve(confirmed);
    setPending(null);
  };

  const dialog = pending && (
    <ConfirmDialog {...pending} onConfirm={() => answer(true)} onCancel={() => answer(false)} />
  );
  return { confirm, dialog };
}
