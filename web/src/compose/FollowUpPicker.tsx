// The follow-up choice beside the send button. The menu floats above the page: above the button
// when it fits there (or there is more room above), else below, always 8 px inside the window.

import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from "react";

import { call } from "../engine";
import { useSettings } from "../settings";
import type { FollowUpChoice } from "./types";

const GAP = 14;
const MARGIN = 8;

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
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const id = useId();

  const measure = useCallback(() => {
    const b = button.current?.getBoundingClientRect();
    const m = menu.current?.getBoundingClientRect();
    if (!b || !m) return;
    const above = b.top;
    const below = window.innerHeight - b.bottom;
    const up = above >= m.height + GAP || above > below;
    const top = up ? b.top - m.height - 6 : b.bottom + 6;
    const clamp = (v: number, size: number, room: number) =>
      Math.max(MARGIN, Math.min(v, room - size - MARGIN));
    setPlace({
      top: clamp(top, m.height, window.innerHeight),
      left: clamp(b.right - m.width, m.width, window.innerWidth),
    });
  }, []);

  useLayoutEffect(() => {
    if (open) measure();
  }, [open, measure]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!menu.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      setOpen(false);
      button.current?.focus();
    };
    window.addEventListener("mousedown", outside);
    window.addEventListener("keydown", escape, true);
    window.addEventListener("scroll", measure, true);
    window.addEventListener("resize", measure);
    return () => {
      window.removeEventListener("mousedown", outside);
      window.removeEventListener("keydown", escape, true);
      window.removeEventListener("scroll", measure, true);
      window.removeEventListener("resize", measure);
    };
  }, [open, measure]);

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
        <div
          ref={menu}
          id={id}
          role="menu"
          className="composer__menu"
          style={{ top: place?.top ?? -9999, left: place?.left ?? -9999 }}
        >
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
