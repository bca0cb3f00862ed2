// The event editor: create, edit and delete (after a confirmation), with invitees, a category and
// a colour. Feed events open read-only.

import { useQueryClient } from "@tanstack/react-query";
import { type FormEvent, useEffect, useRef, useState } from "react";

import { useT } from "../i18n";
import { useSessionStore } from "../session";
import { settingsStore, useSettings } from "../settings";
import { toasts } from "../toast/ToastStore";
import { localDate } from "./grid";
import { markCalendarStale, writeEventIntoCache } from "./queries";
import { activeConnection, calendarFor } from "./source";
import type { Attendee, CalendarEvent, NewCalendarEvent } from "./types";

export interface EditorRequest {
  event?: CalendarEvent;
  start?: Date;
  end?: Date;
}

const SWATCHES = ["#14b8a6", "#6366f1", "#f97316", "#ef4444", "#22c55e", "#eab308", "#ec4899"];
const DAY_MS = 86_400_000;

function timeOf(d: Date): string {
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

function localAt(date: string, time: string): Date {
  const [y, m, d] = date.split("-").map(Number);
  const [hh, mm] = time.split(":").map(Number);
  return new Date(y ?? 1970, (m ?? 1) - 1, d ?? 1, hh ?? 0, mm ?? 0);
}

/** The editor's fields as an event record; all-day events run from UTC midnight to UTC midnight. */
export function buildEvent(form: {
  title: string;
  allDay: boolean;
  startDate: string;
  endDate: string;
  startTime: string;
  endTime: string;
  invitees: string;
  location: string;
  description: string;
  categoryId?: string | undefined;
  color: string;
  me: Attendee;
  connectionId?: string | undefined;
  source?: CalendarEvent["source"] | undefined;
}): NewCalendarEvent {
  const endDate = form.endDate < form.startDate ? form.startDate : form.endDate;
  let startAt: string;
  let endAt: string;
  if (form.allDay) {
    startAt = `${form.startDate}T00:00:00.000Z`;
    endAt = new Date(Date.parse(`${endDate}T00:00:00.000Z`) + DAY_MS).toISOString();
  } else {
    const start = localAt(form.startDate, form.startTime);
    let end = localAt(endDate, form.endTime);
    if (end <= start) end = new Date(start.getTime() + 15 * 60_000);
    startAt = start.toISOString();
    endAt = end.toISOString();
  }
  const invitees = form.invitees
    .split(",")
    .map((s) => s.trim())
    .filter((s) => s !== "")
    .map((email): Attendee => ({ email }));
  return {
    calendarId: "primary",
    title: form.title.trim() || "(zonder titel)",
    startAt,
    endAt,
    allDay: form.allDay,
    attendees: [form.me, ...invitees],
    organizer: { email: form.me.email, ...(form.me.name ? { name: form.me.name } : {}) },
    status: "confirmed",
    visibility: "busy",
    color: form.color,
    ...(form.categoryId ? { categoryId: form.categoryId } : {}),
    ...(form.description.trim() ? { description: form.description.trim() } : {}),
    ...(form.location.trim() ? { location: form.location.trim() } : {}),
    source: form.source ?? "manual",
    ...(form.connectionId ? { mailboxConnectionId: form.connectionId } : {}),
  };
}

export function EventEditor({
  request,
  scope,
  onClose,
}: {
  request: EditorRequest;
  scope: string;
  onClose: () => void;
}) {
  const t = useT();
  const client = useQueryClient();
  const categories = useSettings((s) => s.categories);
  const user = useSessionStore((s) => s.user);
  const { event } = request;
  const readOnly = event?.readOnly === true;
  const start = event ? new Date(event.startAt) : (request.start ?? new Date());
  const end = event
    ? new Date(event.allDay ? Date.parse(event.endAt) - DAY_MS : Date.parse(event.endAt))
    : (request.end ??
      new Date(
        start.getTime() + settingsStore().getState().compose.defaultMeetingMinutes * 60_000,
      ));
  const me: Attendee = {
    email: user?.email ?? "demo@tarvel.app",
    ...(user?.displayName ? { name: user.displayName } : {}),
  };
  const dateOf = (d: Date, allDay: boolean) =>
    allDay ? d.toISOString().slice(0, 10) : localDate(d);
  const [title, setTitle] = useState(event?.title ?? "");
  const [allDay, setAllDay] = useState(event?.allDay ?? false);
  const [startDate, setStartDate] = useState(dateOf(start, event?.allDay ?? false));
  const [endDate, setEndDate] = useState(dateOf(end, event?.allDay ?? false));
  const [startTime, setStartTime] = useState(timeOf(start));
  const [endTime, setEndTime] = useState(timeOf(end));
  const [location, setLocation] = useState(event?.location ?? "");
  const [description, setDescription] = useState(event?.description ?? "");
  const [invitees, setInvitees] = useState(
    (event?.attendees ?? [])
      .filter((a) => a.email !== me.email)
      .map((a) => a.email)
      .join(", "),
  );
  const initialCategory =
    categories.find((c) => c.id === event?.categoryId) ??
    categories.find((c) => event?.color !== undefined && c.color === event.color) ??
    (event ? undefined : categories[0]);
  const [categoryId, setCategoryId] = useState(initialCategory?.id);
  const [color, setColor] = useState(
    event?.color ?? initialCategory?.color ?? SWATCHES[0] ?? "#14b8a6",
  );
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const titleField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const timer = setTimeout(() => titleField.current?.focus(), 30);
    return () => clearTimeout(timer);
  }, []);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      if (confirming) setConfirming(false);
      else onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [confirming, onClose]);

  const connectionId =
    event?.mailboxConnectionId ?? (scope !== "merged" ? scope : undefined) ?? activeConnection();
  const provider = calendarFor(connectionId);

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    if (readOnly || busy || title.trim() === "") return;
    setBusy(true);
    const record = buildEvent({
      title,
      allDay,
      startDate,
      endDate,
      startTime,
      endTime,
      invitees,
      location,
      description,
      categoryId,
      color,
      me,
      connectionId,
      source: event?.source,
    });
    try {
      const saved = event
        ? await provider.updateEvent(event.id, record)
        : await provider.createEvent(record);
      const complete: CalendarEvent = {
        ...saved,
        allDay: saved.allDay || record.allDay,
        title: saved.title || record.title,
        ...((saved.mailboxConnectionId ?? record.mailboxConnectionId)
          ? { mailboxConnectionId: saved.mailboxConnectionId ?? record.mailboxConnectionId }
          : {}),
      };
      if (event && event.color !== color)
        settingsStore().getState().setCalendarEventColor(saved.id, color);
      writeEventIntoCache(client, complete);
      void markCalendarStale(client);
      toasts.push({
        message: t(event ? "calendar.saved.updated" : "calendar.saved.created"),
        durationMs: 2200,
      });
      onClose();
    } catch (error) {
      toasts.push({
        message: error instanceof Error && error.message ? error.message : t("calendar.saveFailed"),
        durationMs: 5000,
      });
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!event) return;
    setBusy(true);
    try {
      await provider.deleteEvent(event.id);
      // The colour choice goes only once the event is really gone.
      settingsStore().getState().removeCalendarEventColor(event.id);
      void markCalendarStale(client);
      toasts.push({ message: t("calendar.deleted"), durationMs: 2200 });
      onClose();
    } catch {
      toasts.push({ message: t("calendar.deleteFailed"), durationMs: 3500 });
      setBusy(false);
      setConfirming(false);
    }
  };

  const others = (event?.attendees ?? []).filter(
    (a) => a.email !== me.email && a.attendeeResponse !== undefined,
  );
  const span = Math.round((Date.parse(endDate) - Date.parse(startDate)) / DAY_MS) + 1;

  return (
    <div
      className="agenda-editor__backdrop"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <form
        className="agenda-editor"
        role="dialog"
        aria-modal="true"
        aria-labelledby="agenda-editor-title"
        onSubmit={(e) => void save(e)}
      >
        <header className="agenda-editor__header">
          <h2 id="agenda-editor-title">
            {t(event ? "calendar.editor.edit" : "calendar.editor.new")}
          </h2>
          <button type="button" aria-label={t("calendar.editor.close")} onClick={onClose}>
            ×
          </button>
        </header>
        {readOnly && <p className="agenda-editor__note">{t("calendar.editor.readOnly")}</p>}
        <fieldset disabled={readOnly} className="agenda-editor__fields">
          <input
            ref={titleField}
            className="agenda-editor__title"
            placeholder={t("calendar.editor.titlePlaceholder")}
            aria-label={t("calendar.editor.titlePlaceholder")}
            value={title}
            onChange={(e) => setTitle(e.target.value)}
          />
          <label className="agenda-editor__check">
            <input type="checkbox" checked={allDay} onChange={(e) => setAllDay(e.target.checked)} />
            {t("calendar.allDay")}
          </label>
          <div className="agenda-editor__row">
            <input
              type="date"
              aria-label={t("calendar.editor.start")}
              value={startDate}
              onChange={(e) => {
                setStartDate(e.target.value);
                if (e.target.value > endDate) setEndDate(e.target.value);
              }}
            />
            {!allDay && (
              <input
                type="time"
                aria-label={`${t("calendar.editor.start")} ${t("calendar.editor.until")}`}
                value={startTime}
                onChange={(e) => setStartTime(e.target.value)}
              />
            )}
            <span>{t("calendar.editor.until")}</span>
            <input
              type="date"
              aria-label={t("calendar.editor.end")}
              min={startDate}
              value={endDate}
              onChange={(e) => setEndDate(e.target.value)}
            />
            {!allDay && (
              <input
                type="time"
                aria-label={`${t("calendar.editor.end")} ${t("calendar.editor.until")}`}
                value={endTime}
                onChange={(e) => setEndTime(e.target.value)}
              />
            )}
            {!allDay && span > 1 && <span>{t("calendar.editor.days", { n: span })}</span>}
          </div>
          <input
            placeholder={t("calendar.editor.location")}
            aria-label={t("calendar.editor.location")}
            value={location}
            onChange={(e) => setLocation(e.target.value)}
          />
          <input
            placeholder={t("calendar.editor.invitees")}
            aria-label={t("calendar.editor.invitees")}
            value={invitees}
            onChange={(e) => setInvitees(e.target.value)}
          />
          {others.length > 0 && (
            <ul className="agenda-editor__responses" aria-label={t("calendar.editor.responses")}>
              {others.map((a) => (
                <li key={a.email}>
                  {a.name ?? a.email}{" "}
                  <span className="agenda-editor__badge">
                    {t(`calendar.response.${a.attendeeResponse ?? "notResponded"}`)}
                  </span>
                </li>
              ))}
            </ul>
          )}
          <textarea
            placeholder={t("calendar.editor.descriptionPlaceholder")}
            aria-label={t("calendar.editor.description")}
            rows={3}
            value={description}
            onChange={(e) => setDescription(e.target.value)}
          />
          {categories.length > 0 && (
            <div
              role="group"
              aria-label={t("calendar.editor.category")}
              className="agenda-editor__chips"
            >
              {categories.map((c) => (
                <button
                  key={c.id}
                  type="button"
                  aria-pressed={categoryId === c.id}
                  onClick={() => {
                    setCategoryId(c.id);
                    setColor(c.color);
                  }}
                >
                  <span className="agenda__dot" style={{ background: c.color }} />
                  {c.name}
                </button>
              ))}
            </div>
          )}
          <div
            role="group"
            aria-label={t("calendar.editor.color")}
            className="agenda-editor__chips"
          >
            {SWATCHES.map((s) => (
              <button
                key={s}
                type="button"
                className="agenda-editor__swatch"
                aria-label={s}
                aria-pressed={color === s}
                style={{ background: s }}
                onClick={() => setColor(s)}
              />
            ))}
          </div>
        </fieldset>
        <footer className="agenda-editor__footer">
          {event && !readOnly && !confirming && (
            <button
              type="button"
              className="agenda-editor__danger"
              onClick={() => setConfirming(true)}
            >
              {t("calendar.editor.delete")}
            </button>
          )}
          {confirming && (
            <span
              className="agenda-editor__confirm"
              role="alertdialog"
              aria-label={t("calendar.editor.deleteConfirm")}
            >
              {t("calendar.editor.deleteConfirm")}
              <button
                type="button"
                className="agenda-editor__danger"
                disabled={busy}
                onClick={() => void remove()}
              >
                {t("calendar.editor.deleteYes")}
              </button>
              <button type="button" onClick={() => setConfirming(false)}>
                {t("calendar.editor.deleteNo")}
              </button>
            </span>
          )}
          <button type="button" onClick={onClose}>
            {t("calendar.editor.cancel")}
          </button>
          {!readOnly && (
            <button
              type="submit"
              className="agenda__primary"
              disabled={busy || title.trim() === ""}
            >
              {t(event ? "calendar.editor.save" : "calendar.editor.create")}
            </button>
          )}
        </footer>
      </form>
    </div>
  );
}
