// The "Plan in" control of both composers: a few moments to pick, or a date and time of one's own
// (at most seven days ahead). With a moment set the composer's send button reads "Plan in".

import { useId, useState } from "react";

import { useLocale, useT } from "../i18n";
import {
  LATER_LIMIT_MS,
  laterChoices,
  laterText,
  localDateTimeValue,
  parseLocalDateTime,
} from "./send/laterChoices";
import type { ComposedMail } from "./types";
import { useFloatingMenu } from "./useFloatingMenu";

interface Props {
  /** The chosen moment (ms), or null to send after the undo window. */
  value: number | null;
  onChange: (at: number | null) => void;
}

/** The moment a mail handed back by undo was planned for; null when none or it has passed. */
export function laterOf(mail: ComposedMail | undefined): number | null {
  const at = mail?.sendAt ? Date.parse(mail.sendAt) : NaN;
  return Number.isFinite(at) && at > Date.now() ? at : null;
}

/** The send button's text: "Plan in" with a timer once a moment is set. */
export function SendButtonText({ scheduled }: { scheduled: boolean }) {
  const t = useT();
  if (!scheduled) return <>{t("compose.send")}</>;
  return (
    <>
      <span aria-hidden="true">⏱ </span>
      {t("compose.sendScheduled")}
    </>
  );
}

export function SendLaterPicker({ value, onChange }: Props) {
  const t = useT();
  const locale = useLocale();
  const { open, setOpen, button, menu, style } = useFloatingMenu();
  const [own, setOwn] = useState("");
  const id = useId();
  // The moment the menu opened: its choices and limits count from there.
  const [now, setNow] = useState(0);
  const ownAt = parseLocalDateTime(own);
  const ownValid = ownAt !== null && ownAt > now && ownAt - now <= LATER_LIMIT_MS;
  const pick = (at: number | null) => {
    onChange(at);
    setOpen(false);
  };
  const label =
    value === null
      ? t("compose.later.title")
      : t("compose.later.set", {
          message: laterText(value, locale),
        });

  return (
    <>
      <button
        ref={button}
        type="button"
        className="composer__tool composer__later"
        title={label}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        data-set={value !== null || undefined}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => {
          if (!open) {
            const at = Date.now();
            setNow(at);
            setOwn(localDateTimeValue(value ?? at + 3_600_000));
          }
          setOpen(!open);
        }}
      >
        ⏱
        {value !== null && (
          <span className="composer__later-time"> {laterText(value, locale)}</span>
        )}
      </button>
      {open && (
        <div
          ref={menu}
          id={id}
          role="menu"
          aria-label={t("compose.later.title")}
          className="composer__menu"
          style={style}
        >
          {laterChoices(now).map((choice) => (
            <button
              key={choice.id}
              type="button"
              role="menuitemradio"
              aria-checked={value === choice.at}
              className="composer__menu-item"
              onClick={() => pick(choice.at)}
            >
              <span>{t(`compose.later.${choice.id}`)}</span>
              <span className="composer__menu-hint">{laterText(choice.at, locale)}</span>
            </button>
          ))}
          <form
            className="composer__later-own"
            onSubmit={(e) => {
              e.preventDefault();
              if (ownValid) pick(ownAt);
            }}
          >
            <label>
              <span>{t("compose.later.own")}</span>
              <input
                type="datetime-local"
                step={1}
                value={own}
                min={localDateTimeValue(now)}
                max={localDateTimeValue(now + LATER_LIMIT_MS)}
                onChange={(e) => setOwn(e.target.value)}
              />
            </label>
            <button type="submit" className="composer__secondary" disabled={!ownValid}>
              {t("compose.later.apply")}
            </button>
          </form>
          {value !== null && (
            <button
              type="button"
              role="menuitem"
              className="composer__menu-item"
              onClick={() => pick(null)}
            >
              <span>{t("compose.later.clear")}</span>
            </button>
          )}
        </div>
      )}
    </>
  );
}
