// A recipient field with autocomplete over the contacts: the list opens on focus or ArrowDown,
// picks with Enter, Tab or ArrowRight at the end, and closes shortly after the field loses focus
// (so a click on a row still lands). Pieces that are no address stay in the text and are marked.

import { type ClipboardEvent, type KeyboardEvent, type Ref, useId, useMemo, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";
import { useContacts } from "./contacts";
import { pastedRecipientText } from "./paste";

const CLOSE_AFTER_BLUR_MS = 120;

export interface RecipientFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  title?: string;
  inputRef?: Ref<HTMLInputElement>;
  name: string;
}

function insertAtSelection(input: HTMLInputElement, text: string): string {
  const start = input.selectionStart ?? input.value.length;
  const end = input.selectionEnd ?? start;
  return input.value.slice(0, start) + text + input.value.slice(end);
}

export function RecipientField(props: RecipientFieldProps) {
  const { label, value, onChange, placeholder, title, inputRef, name } = props;
  const t = useT();
  const id = useId();
  const contacts = useContacts((s) => s.contacts);
  const [open, setOpen] = useState(false);
  const [focused, setFocused] = useState(false);
  const [highlight, setHighlight] = useState({ token: "", index: 0 });
  const { token, suggestions } = useMemo(
    () => call("compose.autocomplete", { value, contacts: Object.values(contacts) }),
    [value, contacts],
  );
  const invalid = useMemo(() => call("compose.invalidRecipients", { text: value }), [value]);
  // The highlight goes back to the first row whenever the token changes.
  const index = highlight.token === token ? highlight.index : 0;
  const shown = open && suggestions.length > 0;

  const pick = (email: string) => {
    onChange(call("compose.pickSuggestion", { value, email }));
    setOpen(false);
  };
  const move = (step: number) =>
    setHighlight({ token, index: (index + step + suggestions.length) % suggestions.length });

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!shown) {
      if (event.key === "ArrowDown") {
        event.preventDefault();
        setOpen(true);
      }
      return;
    }
    const chosen = suggestions[index];
    const atEnd = event.currentTarget.selectionStart === event.currentTarget.value.length;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      move(event.key === "ArrowDown" ? 1 : -1);
    } else if (event.key === "Enter" && chosen) {
      event.preventDefault();
      pick(chosen.email);
    } else if (event.key === "Tab") {
      // Focus moves on to the next field either way.
      if (!event.shiftKey && token !== "" && chosen) pick(chosen.email);
      else setOpen(false);
    } else if (event.key === "ArrowRight" && atEnd && chosen) {
      event.preventDefault();
      pick(chosen.email);
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    const replaced = pastedRecipientText(event.clipboardData.getData("text"));
    if (replaced === null) return;
    event.preventDefault();
    onChange(insertAtSelection(event.currentTarget, replaced));
  };

  const listId = `${id}-list`;
  return (
    <div className="recipient-field">
      <label className="composer__row">
        <span className="composer__label">{label}</span>
        <input
          ref={inputRef}
          name={name}
          className="composer__input"
          type="text"
          role="combobox"
          aria-expanded={shown}
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={shown ? `${id}-${index}` : undefined}
          aria-invalid={!focused && invalid.length > 0}
          autoComplete="off"
          spellCheck={false}
          value={value}
          placeholder={placeholder}
          title={title}
          onChange={(e) => {
            onChange(e.target.value);
            setOpen(true);
          }}
          onFocus={() => {
            setFocused(true);
            setOpen(true);
          }}
          onBlur={() => {
            setFocused(false);
            setTimeout(() => setOpen(false), CLOSE_AFTER_BLUR_MS);
          }}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
      </label>
      {shown && (
        <div className="recipient-field__menu">
          <ul id={listId} role="listbox" aria-label={label}>
            {suggestions.map((s, i) => (
              <li
                key={s.email}
                id={`${id}-${i}`}
                role="option"
                aria-selected={i === index}
                className="recipient-field__option"
                onMouseDown={(e) => {
                  e.preventDefault();
                  pick(s.email);
                }}
              >
                <span className="recipient-field__email">{s.email}</span>
                {s.name && <span className="recipient-field__name">{s.name}</span>}
                <span className="recipient-field__count">{s.count}×</span>
              </li>
            ))}
          </ul>
          <p className="recipient-field__keys">
            <kbd>↑↓</kbd> {t("compose.keys.choose")} · <kbd>↵</kbd> {t("compose.keys.take")} ·{" "}
            <kbd>Tab</kbd> {t("compose.keys.takeNext")} · <kbd>Esc</kbd> {t("compose.keys.close")}
          </p>
        </div>
      )}
      {!focused && invalid.length > 0 && (
        <p className="recipient-field__invalid">
          {t("compose.invalidAddress", { email: invalid.join(", ") })}
        </p>
      )}
    </div>
  );
}
