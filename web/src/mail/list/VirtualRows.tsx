// Windowing for long lists: only the items in view (and a few beyond) are in the document, laid
// out absolutely on a spacer of the full height. Heights are fixed per kind of item, so the
// offsets are known without measuring and a 10 000-row list scrolls without layout work.

import { type ReactNode, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

/** Items drawn beyond each edge of the visible area. */
const OVERSCAN = 8;

export interface VirtualRowsProps {
  count: number;
  heightOf: (index: number) => number;
  render: (index: number, style: React.CSSProperties) => ReactNode;
  /** Brought into view whenever it changes. */
  scrollToIndex: number;
  /** The last item drawn, after each change of the window. */
  onLastDrawn?: (index: number) => void;
  className?: string;
  label: string;
}

/** The first index whose item ends below `y`. */
function indexAt(offsets: Float64Array, y: number): number {
  let lo = 0;
  let hi = offsets.length - 2;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((offsets[mid + 1] ?? 0) <= y) lo = mid + 1;
    else hi = mid;
  }
  return Math.max(0, lo);
}

export function VirtualRows({
  count,
  heightOf,
  render,
  scrollToIndex,
  onLastDrawn,
  className,
  label,
}: VirtualRowsProps) {
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  const offsets = useMemo(() => {
    const out = new Float64Array(count + 1);
    for (let i = 0; i < count; i++) out[i + 1] = (out[i] ?? 0) + heightOf(i);
    return out;
  }, [count, heightOf]);
  const total = offsets[count] ?? 0;

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // The selected item scrolled into view, at the nearest edge.
  useEffect(() => {
    const element = box.current;
    if (!element || scrollToIndex < 0 || scrollToIndex >= count) return;
    const top = offsets[scrollToIndex] ?? 0;
    const bottom = offsets[scrollToIndex + 1] ?? top;
    if (top < element.scrollTop) element.scrollTop = top;
    else if (bottom > element.scrollTop + element.clientHeight) {
      element.scrollTop = bottom - element.clientHeight;
    }
    // Only when the target changes: the user's own scrolling is left alone.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [scrollToIndex]);

  const first = count === 0 ? 0 : Math.max(0, indexAt(offsets, view.top) - OVERSCAN);
  const last =
    count === 0 ? -1 : Math.min(count - 1, indexAt(offsets, view.top + view.height) + OVERSCAN);

  useEffect(() => {
    if (last >= 0) onLastDrawn?.(last);
  }, [last, count, onLastDrawn]);

  const items: ReactNode[] = [];
  for (let i = first; i <= last; i++) {
    items.push(
      render(i, {
        position: "absolute",
        insetInline: 0,
        top: offsets[i] ?? 0,
        height: heightOf(i),
      }),
    );
  }
  return (
    <div
      ref={box}
      className={className}
      onScroll={(event) => {
        const element = event.currentTarget;
        setView({ top: element.scrollTop, height: element.clientHeight });
      }}
    >
      <ul className="virtual-rows" aria-label={label} style={{ height: total }}>
        {items}
      </ul>
    </div>
  );
}
