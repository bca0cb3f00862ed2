// The calendar's records and the provider interface every calendar source implements.

export type AttendeeResponse = "accepted" | "declined" | "tentative" | "organizer" | "notResponded";

export interface Attendee {
  email: string;
  name?: string;
  attendeeResponse?: AttendeeResponse;
}

export interface CalendarEvent {
  id: string;
  calendarId: string;
  title: string;
  /** ISO times; the end is exclusive. An all-day event runs from UTC midnight to UTC midnight. */
  startAt: string;
  endAt: string;
  allDay: boolean;
  attendees: Attendee[];
  organizer?: { email: string; name?: string };
  status: "confirmed" | "tentative";
  visibility: string;
  color?: string;
  categoryId?: string;
  location?: string;
  description?: string;
  conferenceUrl?: string;
  source: "manual" | "invite" | "external";
  mailboxConnectionId?: string;
  /** Set on feed events: they are shown, never changed. */
  readOnly?: boolean;
}

export type NewCalendarEvent = Omit<CalendarEvent, "id">;

export interface CalendarProvider {
  listEvents(start: Date, end: Date): Promise<CalendarEvent[]>;
  getEvent(id: string): Promise<CalendarEvent>;
  createEvent(event: NewCalendarEvent): Promise<CalendarEvent>;
  updateEvent(id: string, changes: Partial<CalendarEvent>): Promise<CalendarEvent>;
  deleteEvent(id: string): Promise<void>;
}

export function byStart(a: CalendarEvent, b: CalendarEvent): number {
  return a.startAt < b.startAt ? -1 : a.startAt > b.startAt ? 1 : 0;
}
