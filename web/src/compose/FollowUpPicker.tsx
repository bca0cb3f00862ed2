// The follow-up choice beside the send button, in a menu floating above the page.

import { useId } from "react";

import { call } from "../engine";
import { useSettings } from "../settings";
import type { FollowUpChoice } from "./types";
import { useFloatingMenu } from "./useFloatingMenu";

interface Props {
  value: FollowUpChoice;
  onChange: (choice: FollowUpChoice) => void;
  detailed?: boolean;
}

function daysOf(value: FollowUpChoice): number | undefined {
  if (value === "default") return undefined;
  return value === "none" ? 0 : value;
}

function choiceOf(option: string): FollowUpChoice {
  if (option === "default" || option === "none") return option;
  return Number(option);
}

export function FollowUpPicker({ value, onChange, detailed = false }: Props) {
  const defaultDays = useSettings((s) => s.reminders.followUpDays);
  const days = daysOf(value);
  const picker = call("compose.followUpPicker", {
    defaultDays,
    detailed,
    ...(days === undefined ? {} : { days }),
  });
  const { open, setOpen, button, menu, style } = useFloatingMenu();
  const id = useId();

  return (
    <>
      <button
        ref={button}
        type="button"
        className="composer__tool composer__followup"
        aria-label={picker.ariaLabel}
        title={picker.ariaLabel}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        onClick={() => setOpen((o) => !o)}
      >
        ⏰ {picker.button}
      </button>
      {open && (
        <div ref={menu} id={id} role="menu" className="composer__menu" style={style}>
          {picker.options.map((o) => (
            <button
              key={o.value}
              type="button"
              role="menuitemradio"
              aria-checked={String(choiceOf(o.value)) === String(value)}
              className="composer__menu-item"
              onClick={() => {
                onChange(choiceOf(o.value));
                setOpen(false);
              }}
            >
              <span>{o.label}</span>
              {o.hint && <span className="composer__menu-hint">{o.hint}</span>}
            </button>
          ))}
        </div>
      )}
    </>
  );
}
