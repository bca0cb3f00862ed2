// The demo's week, relative to the day it is built on (local time).

import type { Attendee, CalendarEvent } from "./types";

const ME: Attendee = { email: "demo@tarvel.app", name: "Demo", attendeeResponse: "organizer" };
const GUEST: Attendee = {
  email: "sanne@voorbeeld.nl",
  name: "Sanne de Vries",
  attendeeResponse: "accepted",
};

function at(base: Date, days: number, hour: number, minute = 0): string {
  const d = new Date(base.getFullYear(), base.getMonth(), base.getDate() + days, hour, minute);
  return d.toISOString();
}

/** UTC midnight of the local date `days` after `base`. */
function utcDay(base: Date, days: number): string {
  return new Date(
    Date.UTC(base.getFullYear(), base.getMonth(), base.getDate() + days),
  ).toISOString();
}

export function demoWeek(now: Date): CalendarEvent[] {
  // The next Friday; a week later when today is Friday.
  const toFriday = (5 - now.getDay() + 7) % 7 || 7;
  const rows: [string, string, string, boolean, Partial<CalendarEvent>][] = [
    [
      "Stand-up",
      at(now, 0, 9),
      at(now, 0, 9, 30),
      false,
      {
        conferenceUrl: "https://meet.example.com/demo-standup",
        attendees: [ME, GUEST],
        color: "#6366f1",
        categoryId: "werk",
      },
    ],
    [
      "Lunch met Sanne",
      at(now, 0, 12, 30),
      at(now, 0, 13, 30),
      false,
      { location: "Café de Zaak", attendees: [ME, GUEST], color: "#f59e0b", categoryId: "prive" },
    ],
    ["Focusblok", at(now, 0, 15), at(now, 0, 17), false, { color: "#14b8a6", categoryId: "focus" }],
    [
      "Productoverleg",
      at(now, 1, 10),
      at(now, 1, 11),
      false,
      {
        conferenceUrl: "https://meet.example.com/demo-product",
        attendees: [ME, GUEST],
        color: "#6366f1",
        categoryId: "werk",
      },
    ],
    [
      "Belafspraak leverancier",
      at(now, 1, 14),
      at(now, 1, 14, 30),
      false,
      { color: "#0ea5e9", categoryId: "werk" },
    ],
    [
      "Workshop planning",
      at(now, 2, 9, 30),
      at(now, 2, 12),
      false,
      { location: "Zaal 3", attendees: [ME, GUEST], color: "#8b5cf6", categoryId: "werk" },
    ],
    [
      "Klantdemo",
      at(now, toFriday, 14),
      at(now, toFriday, 15),
      false,
      {
        conferenceUrl: "https://meet.example.com/demo-klant",
        attendees: [ME, GUEST],
        color: "#f97316",
        categoryId: "werk",
      },
    ],
    ["Review", at(now, 7, 10), at(now, 7, 11, 30), false, { color: "#6366f1", categoryId: "werk" }],
    [
      "Focusdag",
      utcDay(now, 3),
      utcDay(now, 5),
      true,
      {
        description: "Geen vergaderingen: tijd voor het kwartaalplan.",
        color: "#14b8a6",
        categoryId: "focus",
      },
    ],
    [
      "Vakantie",
      utcDay(now, 14),
      utcDay(now, 29),
      true,
      { description: "Afwezig. Mail wordt na terugkomst beantwoord.", color: "#22c55e" },
    ],
    [
      "Lunch (voorlopig)",
      at(now, 8, 12, 30),
      at(now, 8, 13, 30),
      false,
      {
        status: "tentative",
        source: "invite",
        attendees: [ME, GUEST],
        color: "#f59e0b",
        categoryId: "prive",
      },
    ],
    [
      "Teamoverleg",
      at(now, 3, 11),
      at(now, 3, 12),
      false,
      { attendees: [ME, GUEST], color: "#6366f1", categoryId: "werk" },
    ],
  ];
  return rows.map(([title, startAt, endAt, allDay, extra], i) => ({
    id: `evt-${i + 1}`,
    calendarId: "primary",
    title,
    startAt,
    endAt,
    allDay,
    attendees: [ME],
    organizer: { email: ME.email, name: ME.name ?? "" },
    status: "confirmed",
    visibility: "busy",
    source: "manual",
    ...extra,
  }));
}
