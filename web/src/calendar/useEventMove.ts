// Drag to move: a press becomes a drag past 4 px; the block follows in day columns and
// 15-minute steps; on release the event moves at once in every cached list and the service is
// asked. A refusal refetches, so the block goes back, and says so.

import { useQueryClient } from "@tanstack/react-query";
import { type PointerEvent as ReactPointerEvent, useCallback, useRef, useState } from "react";

import { useLocale, useT } from "../i18n";
import { toasts } from "../toast/ToastStore";
import { DRAG_THRESHOLD_PX, dropDelta, shifted, SNAP_MINUTES, SNAP_PX } from "./grid";
import { markCalendarStale, writeEventIntoCache } from "./queries";
import { calendarFor } from "./source";
import type { CalendarEvent } from "./types";

interface Drag {
  event: CalendarEvent;
  pointerId: number;
  x: number;
  y: number;
  columnWidth: number;
  moved: boolean;
}

export interface DragView {
  id: string;
  dx: number;
  dy: number;
}

const JUST_MOVED_MS = 220;

export function useEventMove(onOpen: (event: CalendarEvent) => void) {
  const t = useT();
  const locale = useLocale() === "en" ? "en-GB" : "nl-NL";
  const client = useQueryClient();
  const drag = useRef<Drag | null>(null);
  const [view, setView] = useState<DragView | null>(null);
  const [justMoved, setJustMoved] = useState<ReadonlySet<string>>(new Set());

  const move = useCallback(
    async (event: CalendarEvent, days: number, minutes: number) => {
      const times = shifted(event, days, minutes);
      writeEventIntoCache(client, { ...event, ...times });
      setJustMoved((s) => new Set(s).add(event.id));
      setTimeout(() => {
        setJustMoved((s) => {
          const next = new Set(s);
          next.delete(event.id);
          return next;
        });
      }, JUST_MOVED_MS);
      try {
        await calendarFor(event.mailboxConnectionId).updateEvent(event.id, times);
        void markCalendarStale(client);
        const when = new Date(times.startAt).toLocaleString(locale, {
          weekday: "short",
          day: "numeric",
          month: "short",
          hour: "2-digit",
          minute: "2-digit",
        });
        toasts.push({ message: t("calendar.moved", { time: when }), durationMs: 2200 });
      } catch {
        void markCalendarStale(client);
        toasts.push({ message: t("calendar.moveFailed"), durationMs: 2500 });
      }
    },
    [client, locale, t],
  );

  const onPointerDown = useCallback((e: ReactPointerEvent<HTMLElement>, event: CalendarEvent) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    const column = e.currentTarget.closest<HTMLElement>("[data-day-index]");
    e.currentTarget.setPointerCapture(e.pointerId);
    drag.current = {
      event,
      pointerId: e.pointerId,
      x: e.clientX,
      y: e.clientY,
      columnWidth: column?.getBoundingClientRect().width ?? 0,
      moved: false,
    };
  }, []);

  const onPointerMove = useCallback((e: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId || d.event.readOnly) return;
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    if (!d.moved && Math.abs(dx) <= DRAG_THRESHOLD_PX && Math.abs(dy) <= DRAG_THRESHOLD_PX) return;
    d.moved = true;
    const { days, minutes } = dropDelta(dx, dy, d.columnWidth);
    setView({ id: d.event.id, dx: days * d.columnWidth, dy: (minutes / SNAP_MINUTES) * SNAP_PX });
  }, []);

  const onPointerUp = useCallback(
    (e: ReactPointerEvent<HTMLElement>) => {
      const d = drag.current;
      if (!d || d.pointerId !== e.pointerId) return;
      drag.current = null;
      setView(null);
      if (!d.moved) {
        onOpen(d.event);
        return;
      }
      const { days, minutes } = dropDelta(e.clientX - d.x, e.clientY - d.y, d.columnWidth);
      if (days !== 0 || minutes !== 0) void move(d.event, days, minutes);
    },
    [move, onOpen],
  );

  return {
    drag: view,
    dragging: () => drag.current?.moved === true,
    justMoved,
    handlers: { onPointerDown, onPointerMove, onPointerUp },
  };
}
