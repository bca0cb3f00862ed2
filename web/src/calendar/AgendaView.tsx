// The agenda: a day, work-week or week grid with an all-day row, a now line, keyboard focus,
// click to create and drag to move; the editor opens from a click, Enter or "Nieuwe meeting".

import "./calendar.css";

import { useEffect, useMemo, useRef, useState } from "react";

import { useLocale, useT } from "../i18n";
import { useSettings } from "../settings";
import { settingsStore } from "../settings";
import { registerActions, shortcutManager } from "../shortcuts";
import { type EditorRequest, EventEditor } from "./EventEditor";
import {
  addDays,
  allDayBars,
  clickMinute,
  HOUR_PX,
  isoWeek,
  localDate,
  startOfDay,
  timedBlocks,
  type ViewMode,
  visibleDays,
} from "./grid";
import { useCalendarEvents } from "./queries";
import { effectiveScope, linkedMailboxes } from "./source";
import { useEventMove } from "./useEventMove";

const DEFAULT_COLOR = "#14b8a6";
const MODES: readonly ViewMode[] = ["day", "workweek", "week"];
const MODE_KEYS: Record<ViewMode, string> = { day: "1", workweek: "5", week: "7" };

function hhmm(ms: number): string {
  const d = new Date(ms);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

function rangeLabel(days: readonly Date[], locale: string): string {
  const first = days[0] ?? new Date();
  const last = days[days.length - 1] ?? first;
  let text: string;
  if (days.length === 1) {
    text = first.toLocaleDateString(locale, {
      weekday: "long",
      day: "numeric",
      month: "long",
      year: "numeric",
    });
  } else if (first.getMonth() === last.getMonth() && first.getFullYear() === last.getFullYear()) {
    text = `${first.getDate()}–${last.getDate()} ${last.toLocaleDateString(locale, { month: "long", year: "numeric" })}`;
  } else {
    text = `${first.toLocaleDateString(locale, { day: "numeric", month: "short" })} – ${last.toLocaleDateString(locale, { day: "numeric", month: "short", year: "numeric" })}`;
  }
  const a = isoWeek(first);
  const b = isoWeek(last);
  return `${text} · week ${a === b ? a : `${a}–${b}`}`;
}

export function AgendaView({ now = () => new Date() }: { now?: () => Date }) {
  const t = useT();
  const locale = useLocale() === "en" ? "en-GB" : "nl-NL";
  const mode = useSettings((s) => s.calendar.viewMode);
  const weekStartsOn = useSettings((s) => s.calendar.weekStartsOn);
  const workdays = useSettings((s) => s.calendar.workdays);
  const dayStartHour = useSettings((s) => s.calendar.dayStartHour);
  const dayEndHour = useSettings((s) => s.calendar.dayEndHour);
  const workStart = useSettings((s) => s.notifications.workStartHour);
  const workEnd = useSettings((s) => s.notifications.workEndHour);
  const storedScope = useSettings((s) => s.calendar.agendaScope);
  const [cursor, setCursor] = useState(() => startOfDay(now()));
  const days = useMemo(() => visibleDays(cursor, mode, weekStartsOn), [cursor, mode, weekStartsOn]);
  const rangeStart = days[0] ?? cursor;
  const rangeEnd = addDays(days[days.length - 1] ?? cursor, 1);
  const linked = linkedMailboxes();
  const scope = effectiveScope(storedScope, linked);
  const query = useCalendarEvents(rangeStart, rangeEnd, scope);
  const events = useMemo(() => query.data?.events ?? [], [query.data]);
  const [editor, setEditor] = useState<EditorRequest | null>(null);
  const current = now();
  const [focusDate, setFocusDate] = useState<string | null>(null);
  const [focusMinute, setFocusMinute] = useState(
    () => Math.floor((current.getHours() * 60 + current.getMinutes()) / 30) * 30,
  );
  const [showFocus, setShowFocus] = useState(false);
  const scroller = useRef<HTMLDivElement>(null);
  const moveDrag = useEventMove((event) => setEditor({ event }));

  const hours = Array.from(
    { length: Math.max(0, Math.min(24, dayEndHour) - dayStartHour) },
    (_, i) => dayStartHour + i,
  );
  const todayIndex = days.findIndex((d) => localDate(d) === localDate(current));

  // The focused day while it is shown; else today when shown, else the last day.
  const focusIndex = days.findIndex((d) => localDate(d) === focusDate);
  const focusDay = focusIndex >= 0 ? focusIndex : todayIndex >= 0 ? todayIndex : days.length - 1;

  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const hour = now().getHours();
    el.scrollTop =
      hour <= dayStartHour
        ? 0
        : hour >= dayEndHour
          ? el.scrollHeight
          : (hour - dayStartHour - 1) * HOUR_PX;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the period or view changes
  }, [cursor, mode]);

  const step = mode === "day" ? 1 : 7;
  const setMode = (m: ViewMode) => settingsStore().getState().setCalendar({ viewMode: m });
  const openAt = (day: Date, minute: number) => {
    const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, minute);
    setEditor({ start, end: new Date(start.getTime() + 30 * 60_000) });
  };

  const keyState = useRef({ days, focusDay, focusMinute, editor, step });
  useEffect(() => {
    keyState.current = { days, focusDay, focusMinute, editor, step };
  });
  useEffect(() => {
    const pop = shortcutManager.pushScope("agenda");
    const active = (typing: boolean) => !typing && keyState.current.editor === null;
    const arrowDay = (delta: number) => {
      const s = keyState.current;
      const next = s.focusDay + delta;
      setShowFocus(true);
      const first = s.days[0] ?? new Date();
      const last = s.days[s.days.length - 1] ?? first;
      if (next < 0) {
        setCursor((c) => addDays(c, -s.step));
        setFocusDate(localDate(addDays(last, -s.step)));
      } else if (next >= s.days.length) {
        setCursor((c) => addDays(c, s.step));
        setFocusDate(localDate(addDays(first, s.step)));
      } else setFocusDate(localDate(s.days[next] ?? first));
    };
    const arrowTime = (delta: number) => {
      const s = settingsStore().getState().calendar;
      const low = s.dayStartHour * 60;
      const high = s.dayEndHour * 60 - Math.abs(delta);
      setShowFocus(true);
      setFocusMinute((m) => Math.min(high, Math.max(low, m + delta)));
    };
    const unregister = registerActions({
      "agenda.day-step": ({ event, typing }) => {
        if (!active(typing)) return false;
        arrowDay(event.key === "ArrowLeft" ? -1 : 1);
      },
      "agenda.time-step-30": ({ event, typing }) => {
        if (!active(typing)) return false;
        arrowTime(event.key === "ArrowUp" ? -30 : 30);
      },
      "agenda.time-step-60": ({ event, typing }) => {
        if (!active(typing)) return false;
        arrowTime(event.key === "ArrowUp" ? -60 : 60);
      },
      "agenda.new-event": ({ typing }) => {
        const s = keyState.current;
        if (!active(typing)) return false;
        const day = s.days[s.focusDay];
        if (day) openAt(day, s.focusMinute);
      },
      "agenda.today": ({ typing }) => {
        if (!active(typing)) return false;
        setCursor(startOfDay(now()));
      },
      "agenda.view-day": ({ typing }) => (active(typing) ? setMode("day") : false),
      "agenda.view-workweek": ({ typing }) => (active(typing) ? setMode("workweek") : false),
      "agenda.view-week": ({ typing }) => (active(typing) ? setMode("week") : false),
    });
    return () => {
      unregister();
      pop();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- reads the latest state through keyState
  }, []);

  // The focus line stays in view.
  const focusTop = ((focusMinute - dayStartHour * 60) / 60) * HOUR_PX;
  useEffect(() => {
    const el = scroller.current;
    if (!el || !showFocus) return;
    if (focusTop - el.scrollTop < 40) el.scrollTo({ top: focusTop - 80, behavior: "smooth" });
    else if (el.scrollTop + el.clientHeight - focusTop < 60)
      el.scrollTo({ top: focusTop - el.clientHeight + 100, behavior: "smooth" });
  }, [focusTop, showFocus]);

  const bars = allDayBars(events, days);
  const nowMinutes = current.getHours() * 60 + current.getMinutes();
  const nowVisible = current.getHours() >= dayStartHour && current.getHours() < dayEndHour;
  const columns = `repeat(${days.length}, minmax(0, 1fr))`;

  return (
    <section className="agenda" aria-label={t("calendar.title")}>
      <header className="agenda__header">
        <h1 className="agenda__title">{t("calendar.title")}</h1>
        <label className="agenda__range" title={t("calendar.rangeTip")}>
          <span>{rangeLabel(days, locale)}</span>
          <input
            type="date"
            className="agenda__date"
            value={localDate(cursor)}
            onChange={(e) => {
              const [y, m, d] = e.target.value.split("-").map(Number);
              if (y && m && d) setCursor(new Date(y, m - 1, d));
            }}
          />
        </label>
        {linked.length > 1 && (
          <div className="agenda__scopes" role="group" aria-label={t("calendar.mailboxSwitch")}>
            {[{ connectionId: "merged", label: t("calendar.scopeAll"), color: "" }, ...linked].map(
              (m) => (
                <button
                  key={m.connectionId}
                  type="button"
                  aria-pressed={scope === m.connectionId}
                  onClick={() =>
                    settingsStore().getState().setCalendar({ agendaScope: m.connectionId })
                  }
                >
                  {m.color !== "" && (
                    <span className="agenda__dot" style={{ background: m.color }} />
                  )}
                  {m.label}
                </button>
              ),
            )}
          </div>
        )}
        <div className="agenda__nav">
          <div role="group" className="agenda__modes">
            {MODES.map((m) => (
              <button
                key={m}
                type="button"
                aria-pressed={mode === m}
                title={t("calendar.view.keyTip", { key: MODE_KEYS[m] })}
                onClick={() => setMode(m)}
              >
                {t(`calendar.view.${m}`)}
              </button>
            ))}
          </div>
          <button type="button" title="T" onClick={() => setCursor(startOfDay(now()))}>
            {t("calendar.today")}
          </button>
          <button
            type="button"
            aria-label={t("calendar.previous")}
            title={t("calendar.previous")}
            onClick={() => setCursor((c) => addDays(c, -step))}
          >
            ‹
          </button>
          <button
            type="button"
            aria-label={t("calendar.next")}
            title={t("calendar.next")}
            onClick={() => setCursor((c) => addDays(c, step))}
          >
            ›
          </button>
          <button type="button" className="agenda__primary" onClick={() => setEditor({})}>
            {t("calendar.newMeeting")}
          </button>
        </div>
      </header>
      {query.isError && (
        <p className="agenda__error" role="alert">
          {t("calendar.loadFailed", {
            reason: query.error instanceof Error ? query.error.message : "",
          })}
        </p>
      )}
      <div className="agenda__heads" style={{ gridTemplateColumns: columns }}>
        {days.map((d, i) => (
          <div
            key={localDate(d)}
            className="agenda__head"
            data-today={i === todayIndex || undefined}
          >
            {d.toLocaleDateString(locale, { weekday: "short" })} <strong>{d.getDate()}</strong>
          </div>
        ))}
      </div>
      {bars.length > 0 && (
        <div className="agenda__allday" style={{ height: Math.max(28, 24 * bars.length + 6) }}>
          <span className="agenda__allday-label">{t("calendar.allDay")}</span>
          <div className="agenda__allday-bars" style={{ gridTemplateColumns: columns }}>
            {bars.map((b, row) => (
              <button
                key={b.event.id}
                type="button"
                className="agenda__bar"
                style={{
                  gridColumn: `${b.from + 1} / ${b.to + 2}`,
                  top: 4 + 24 * row,
                  background: `${b.event.color ?? DEFAULT_COLOR}1F`,
                  borderLeftColor: b.event.color ?? DEFAULT_COLOR,
                }}
                onClick={() => setEditor({ event: b.event })}
              >
                {b.event.title}
              </button>
            ))}
          </div>
        </div>
      )}
      <div className="agenda__scroll" ref={scroller}>
        <div
          className="agenda__body"
          role="grid"
          aria-label={t("calendar.grid")}
          style={{ height: hours.length * HOUR_PX }}
        >
          <div className="agenda__gutter">
            {hours.map((h) => (
              <div key={h} className="agenda__hour" style={{ height: HOUR_PX }}>
                {String(h).padStart(2, "0")}:00
              </div>
            ))}
          </div>
          <div className="agenda__columns" style={{ gridTemplateColumns: columns }}>
            {days.map((day, index) => {
              const working = workdays.includes(day.getDay());
              return (
                <div
                  key={localDate(day)}
                  className="agenda__column"
                  data-day-index={index}
                  data-date={localDate(day)}
                  data-focused={(showFocus && index === focusDay) || undefined}
                  role="gridcell"
                >
                  {hours.map((h) => (
                    <div
                      key={h}
                      className="agenda__slot"
                      data-work={(working && h >= workStart && h < workEnd) || undefined}
                      style={{ height: HOUR_PX }}
                      title={t("calendar.slotTip")}
                      onClick={(e) => {
                        if (moveDrag.dragging()) return;
                        const y = e.clientY - e.currentTarget.getBoundingClientRect().top;
                        openAt(day, h * 60 + clickMinute(y));
                      }}
                    />
                  ))}
                  {index === todayIndex && nowVisible && (
                    <div
                      className="agenda__now"
                      style={{ top: ((nowMinutes - dayStartHour * 60) / 60) * HOUR_PX }}
                    />
                  )}
                  {showFocus && index === focusDay && (
                    <div className="agenda__focus" style={{ top: focusTop }}>
                      <span>
                        {hhmm(
                          new Date(
                            day.getFullYear(),
                            day.getMonth(),
                            day.getDate(),
                            0,
                            focusMinute,
                          ).getTime(),
                        )}
                      </span>
                    </div>
                  )}
                  {timedBlocks(events, day, dayStartHour).map((b) => (
                    <EventBlock
                      key={b.event.id}
                      block={b}
                      drag={moveDrag.drag?.id === b.event.id ? moveDrag.drag : null}
                      justMoved={moveDrag.justMoved.has(b.event.id)}
                      handlers={moveDrag.handlers}
                    />
                  ))}
                </div>
              );
            })}
          </div>
        </div>
      </div>
      {editor !== null && (
        <EventEditor request={editor} scope={scope} onClose={() => setEditor(null)} />
      )}
    </section>
  );
}

interface BlockProps {
  block: ReturnType<typeof timedBlocks>[number];
  drag: { dx: number; dy: number } | null;
  justMoved: boolean;
  handlers: ReturnType<typeof useEventMove>["handlers"];
}

function EventBlock({ block, drag, justMoved, handlers }: BlockProps) {
  const t = useT();
  const { event, top, height, lane, lanes } = block;
  const color = event.color ?? DEFAULT_COLOR;
  const start = Date.parse(event.startAt);
  const end = Date.parse(event.endAt);
  const tip = t(event.readOnly ? "calendar.readOnlyTip" : "calendar.eventTip", {
    title: event.title,
    start: hhmm(start),
    end: hhmm(end),
  });
  const lone = lanes <= 1;
  return (
    <div
      className="agenda__event"
      data-event-id={event.id}
      data-dragging={drag !== null || undefined}
      data-just-moved={justMoved || undefined}
      data-read-only={event.readOnly || undefined}
      role="button"
      tabIndex={-1}
      title={tip}
      aria-label={tip}
      style={{
        top,
        height,
        left: lone ? 4 : `calc(4px + (100% - 8px) * ${lane} / ${lanes})`,
        width: lone ? "calc(100% - 8px)" : `calc((100% - 8px) / ${lanes} - 2px)`,
        background: `${color}26`,
        borderLeftColor: color,
        transform: drag ? `translate(${drag.dx}px, ${drag.dy}px)` : undefined,
      }}
      onPointerDown={(e) => handlers.onPointerDown(e, event)}
      onPointerMove={handlers.onPointerMove}
      onPointerUp={handlers.onPointerUp}
      onClick={(e) => e.stopPropagation()}
    >
      <span className="agenda__event-title">{event.title}</span>
      <span className="agenda__event-time">
        {hhmm(start)}
        {event.conferenceUrl ? " · 🎥" : ""}
        {event.attendees.length > 1 ? " · 👥" : ""}
      </span>
    </div>
  );
}
