// A menu that floats above the page beside its button: above it when it fits there (or there is
// more room above), else below, always 8 px inside the window; it follows scrolling and resizing
// and closes on a click outside or Escape.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

const GAP = 14;
const MARGIN = 8;

export function useFloatingMenu() {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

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

  const style = { top: place?.top ?? -9999, left: place?.left ?? -9999 };
  return { open, setOpen, button, menu, style, measure };
}
