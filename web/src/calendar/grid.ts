// The week grid's geometry: which days show, where an event sits, and how a drag or a click maps
// to times. Pure, so the view and its tests share it.

import { call } from "../engine";
import type { CalendarEvent } from "./types";

export const HOUR_PX = 48;
export const SNAP_MINUTES = 15;
export const SNAP_PX = (HOUR_PX * SNAP_MINUTES) / 60;
export const DRAG_THRESHOLD_PX = 4;
const DAY_MS = 86_400_000;

export type ViewMode = "day" | "workweek" | "week";

export function startOfDay(d: Date): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate());
}

export function addDays(d: Date, n: number): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, d.getHours(), d.getMinutes());
}

export function visibleDays(cursor: Date, mode: ViewMode, weekStartsOn: number): Date[] {
  const day = startOfDay(cursor);
  if (mode === "day") return [day];
  const first = addDays(day, -((day.getDay() - weekStartsOn + 7) % 7));
  return Array.from({ length: mode === "workweek" ? 5 : 7 }, (_, i) => addDays(first, i));
}

/** The local date as YYYY-MM-DD. */
export function localDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** A release after a drag: whole day columns, and 15-minute steps with halves rounded upward. */
export function dropDelta(dx: number, dy: number, columnWidth: number) {
  const days = columnWidth > 0 ? Math.round(dx / columnWidth) : 0;
  const minutes = Math.round(dy / SNAP_PX) * SNAP_MINUTES;
  return { days: days === 0 ? 0 : days, minutes: minutes === 0 ? 0 : minutes };
}

/** A click at height y in an hour's slot: the quarter it falls in, 0 to 45. */
export function clickMinute(y: number): number {
  return Math.min(45, Math.max(0, Math.round(((y / HOUR_PX) * 60) / SNAP_MINUTES) * SNAP_MINUTES));
}

export function shifted(event: CalendarEvent, days: number, minutes: number) {
  const move = (iso: string) => {
    const d = new Date(iso);
    d.setDate(d.getDate() + days);
    return new Date(d.getTime() + minutes * 60_000).toISOString();
  };
  return { startAt: move(event.startAt), endAt: move(event.endAt) };
}

export interface TimedBlock {
  event: CalendarEvent;
  top: number;
  height: number;
  lane: number;
  lanes: number;
}

/** The timed events of one day, clipped to it, with their side-by-side lanes. */
export function timedBlocks(
  events: readonly CalendarEvent[],
  day: Date,
  dayStartHour: number,
): TimedBlock[] {
  const from = day.getTime();
  const to = addDays(day, 1).getTime();
  const parts = events
    .filter((e) => !e.allDay && Date.parse(e.startAt) < to && Date.parse(e.endAt) > from)
    .map((event) => ({
      event,
      start: Math.max(from, Date.parse(event.startAt)),
      end: Math.min(to, Math.max(Date.parse(event.endAt), Date.parse(event.startAt))),
    }));
  const lanes = call("calendar.lanes", {
    events: parts.map((p) => ({ id: p.event.id, startMs: p.start, endMs: p.end })),
  });
  return parts.map((p, i) => {
    const minutes = (p.start - from) / 60_000;
    return {
      event: p.event,
      top: ((minutes - dayStartHour * 60) / 60) * HOUR_PX,
      height: Math.max(20, ((p.end - p.start) / 3_600_000) * HOUR_PX - 2),
      lane: lanes[i]?.lane ?? 0,
      lanes: lanes[i]?.lanes ?? 1,
    };
  });
}

export interface AllDayBar {
  event: CalendarEvent;
  from: number;
  to: number;
}

/** All-day events by their UTC dates, clipped to the visible days; one bar per row. */
export function allDayBars(events: readonly CalendarEvent[], days: readonly Date[]): AllDayBar[] {
  const dates = days.map(localDate);
  const first = dates[0] ?? "";
  const last = dates[dates.length - 1] ?? "";
  const bars: AllDayBar[] = [];
  for (const event of events) {
    if (!event.allDay) continue;
    const start = event.startAt.slice(0, 10);
    const end = new Date(Math.max(Date.parse(event.startAt), Date.parse(event.endAt) - 1))
      .toISOString()
      .slice(0, 10);
    if (end < first || start > last) continue;
    const from = start < first ? 0 : dates.findIndex((d) => d >= start);
    const toIndex = dates.findLastIndex((d) => d <= end);
    if (from < 0 || toIndex < from) continue;
    bars.push({ event, from, to: toIndex });
  }
  return bars;
}

/** ISO week number (Monday weeks, week 1 holds the first Thursday). */
export function isoWeek(d: Date): number {
  const date = new Date(Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()));
  const day = date.getUTCDay() || 7;
  date.setUTCDate(date.getUTCDate() + 4 - day);
  const yearStart = Date.UTC(date.getUTCFullYear(), 0, 1);
  return Math.ceil(((date.getTime() - yearStart) / DAY_MS + 1) / 7);
}
