// The label control: a button that opens the list of labels; choosing one labels the threads.

import { useEffect, useRef, useState } from "react";

import { useLabels } from "../stores/labels";
import type { TriageContext } from "./context";
import { labelFromMenu } from "./labels";

const NO_LABELS =
  "Nog geen labels. Maak er een aan in de zijbalk (Labels → +) of onder Instellingen → Labels.";

export function LabelMenu({ ctx, threadIds }: { ctx: TriageContext; threadIds: string[] }) {
  const labels = useLabels((s) => s.labels);
  const colorOf = useLabels((s) => s.getColor);
  const [chosen, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const empty = threadIds.length === 0;
  // Without threads the list closes, and stays closed.
  const open = chosen && !empty;
  useEffect(() => {
    if (!open) return;
    const close = (event: Event) => {
      if (
        event instanceof KeyboardEvent
          ? event.key === "Escape"
          : !box.current?.contains(event.target as Node)
      ) {
        setOpen(false);
      }
    };
    window.addEventListener("pointerdown", close);
    window.addEventListener("keydown", close);
    return () => {
      window.removeEventListener("pointerdown", close);
      window.removeEventListener("keydown", close);
    };
  }, [open]);
  return (
    <div className="label-menu" ref={box}>
      <button
        type="button"
        className="action-bar__button"
        title="Label op conversatie(s) — wordt op het laatste bericht gezet"
        aria-expanded={open}
        disabled={empty}
        onClick={() => setOpen(!open)}
      >
        Label
      </button>
      {open && (
        <ul className="label-menu__list" role="listbox" aria-label="Kies label">
          {labels.length === 0 && <li className="label-menu__empty">{NO_LABELS}</li>}
          {labels.map((path) => (
            <li
              key={path}
              role="option"
              aria-selected={false}
              tabIndex={0}
              style={{ paddingInlineStart: 12 + 14 * (path.split("/").length - 1) }}
              onClick={() => {
                setOpen(false);
                void labelFromMenu(ctx, threadIds, path);
              }}
              onKeyDown={(event) => {
                if (event.key !== "Enter" && event.key !== " ") return;
                event.preventDefault();
                setOpen(false);
                void labelFromMenu(ctx, threadIds, path);
              }}
            >
              <span
                className="label-menu__dot"
                style={{ background: colorOf(path) }}
                aria-hidden="true"
              />
              {path}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
