// The meeting form: its invitation text goes into the mail. A video link only ever comes from an
// event the calendar really created; there is no calendar connection in this window yet, so the
// link option is off and says why, and the invitation goes in without one.

import { type FormEvent, useId, useState } from "react";

import { call } from "../engine";
import { useT } from "../i18n";

interface Props {
  defaultAttendees: string;
  onInsert: (invitation: string) => void;
  onClose: () => void;
}

const pad = (n: number) => String(n).padStart(2, "0");
const dateText = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const timeText = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}`;

export function MeetingForm({ defaultAttendees, onInsert, onClose }: Props) {
  const t = useT();
  const id = useId();
  const [initial] = useState(() => {
    const { start, end } = call("compose.meetingDefaults", { now: Date.now() });
    return { start: new Date(start), end: new Date(end) };
  });
  const [title, setTitle] = useState(t("compose.meeting.defaultTitle"));
  const [date, setDate] = useState(dateText(initial.start));
  const [from, setFrom] = useState(timeText(initial.start));
  const [to, setTo] = useState(timeText(initial.end));
  const [location, setLocation] = useState("");
  const [attendees, setAttendees] = useState(defaultAttendees);

  const start = new Date(`${date}T${from}`).getTime();
  const end = new Date(`${date}T${to}`).getTime();
  const valid =
    title.trim() !== "" && Number.isFinite(start) && Number.isFinite(end) && end >= start;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!valid) return;
    const people = attendees
      .split(",")
      .map((a) => a.trim())
      .filter((a) => a !== "")
      .map((email) => ({ email }));
    onInsert(
      call("compose.invitation", {
        title: title.trim(),
        start,
        end,
        ...(location.trim() ? { location: location.trim() } : {}),
        attendees: people,
      }),
    );
  };

  return (
    <form className="meeting-form" aria-labelledby={`${id}-title`} onSubmit={submit}>
      <h3 id={`${id}-title`}>{t("compose.meeting.title")}</h3>
      <input
        aria-label={t("compose.meeting.titleLabel")}
        placeholder={t("compose.meeting.titleLabel")}
        value={title}
        onChange={(e) => setTitle(e.target.value)}
      />
      <div className="meeting-form__times">
        <input
          type="date"
          aria-label={t("compose.meeting.date")}
          value={date}
          onChange={(e) => setDate(e.target.value)}
        />
        <input
          type="time"
          aria-label={t("compose.meeting.start")}
          value={from}
          onChange={(e) => setFrom(e.target.value)}
        />
        <input
          type="time"
          aria-label={t("compose.meeting.end")}
          value={to}
          onChange={(e) => setTo(e.target.value)}
        />
      </div>
      <label className="meeting-form__check">
        <input type="checkbox" checked={false} disabled aria-describedby={`${id}-novideo`} />
        {t("compose.meeting.video")}
      </label>
      <p id={`${id}-novideo`} className="meeting-form__note">
        {t("compose.meeting.noCalendar")}
      </p>
      <input
        aria-label={t("compose.meeting.location")}
        placeholder={t("compose.meeting.location")}
        value={location}
        onChange={(e) => setLocation(e.target.value)}
      />
      <input
        aria-label={t("compose.meeting.attendees")}
        placeholder={t("compose.meeting.attendees")}
        value={attendees}
        onChange={(e) => setAttendees(e.target.value)}
      />
      <div className="meeting-form__actions">
        <button type="button" className="composer__secondary" onClick={onClose}>
          {t("compose.meeting.cancel")}
        </button>
        <button type="submit" className="composer__primary" disabled={!valid}>
          {t("compose.meeting.insert")}
        </button>
      </div>
    </form>
  );
}

/** The body with the invitation after a blank line (none when the body is empty). */
export function withInvitation(body: string, invitation: string): string {
  return body.trim() === "" ? `${invitation}\n` : `${body.replace(/\s+$/, "")}\n\n${invitation}\n`;
}
