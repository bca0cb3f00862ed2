// What the rest of the interface may use of the calendar.

export { AgendaView } from "./AgendaView";
export { calendarFor, resetCalendarsForTest } from "./source";
export type { CalendarEvent, CalendarProvider } from "./types";
