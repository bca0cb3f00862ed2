// The three calendar sources and the choice between them: the service's calendar of one mailbox
// connection, the built-in demo week, and none.

import { ProviderError } from "../service/providerError";
import { serviceFetch } from "../service/request";
import { demoWeek } from "./demoWeek";
import { byStart, type CalendarEvent, type CalendarProvider, type NewCalendarEvent } from "./types";

export class CalendarNotFoundError extends ProviderError {
  constructor(message = "Niet gevonden") {
    super(message, "NOT_FOUND");
  }
}

export class CalendarPermissionError extends ProviderError {
  constructor(message = "Geen toestemming") {
    super(message, "PERMISSION_DENIED");
  }
}

export class ScopeMissingError extends CalendarPermissionError {
  readonly provider: string;
  readonly scopeCode = "CALENDAR_SCOPE_MISSING";
  constructor(provider: string, message?: string) {
    super(message ?? `Calendar-toestemming ontbreekt voor ${provider}`);
    this.provider = provider;
  }
}

function parsedBody(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The typed error of a failed calendar answer. */
export function calendarError(status: number, text: string): Error {
  if (status === 404) return new CalendarNotFoundError();
  const body = parsedBody(text);
  const error = typeof body.error === "string" ? body.error : undefined;
  const code = typeof body.code === "string" ? body.code : undefined;
  if (status === 403 && code === "CALENDAR_SCOPE_MISSING") {
    return new ScopeMissingError(
      typeof body.provider === "string" ? body.provider : "gmail",
      error,
    );
  }
  if (status === 403) return new CalendarPermissionError(error ?? "Geen toegang tot deze afspraak");
  const message = error ?? (text !== "" ? text : `API fout (${status})`);
  return new ProviderError(message, code === undefined ? "API_ERROR" : (code as "API_ERROR"));
}

export class ServiceCalendar implements CalendarProvider {
  constructor(readonly connectionId?: string) {}

  private path(path: string, query: Record<string, string> = {}): string {
    const params = new URLSearchParams(query);
    if (this.connectionId !== undefined) params.set("connectionId", this.connectionId);
    const search = params.toString();
    return search === "" ? path : `${path}?${search}`;
  }

  private async send<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await serviceFetch(path, {
      method,
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    if (!response.ok) throw calendarError(response.status, await response.text());
    if (response.status === 204) return undefined as T;
    return (await response.json()) as T;
  }

  listEvents(start: Date, end: Date): Promise<CalendarEvent[]> {
    return this.send(
      "GET",
      this.path("/calendar/events", {
        start: start.toISOString(),
        end: end.toISOString(),
      }),
    );
  }
  getEvent(id: string): Promise<CalendarEvent> {
    return this.send("GET", this.path(`/calendar/events/${encodeURIComponent(id)}`));
  }
  createEvent(event: NewCalendarEvent): Promise<CalendarEvent> {
    return this.send("POST", this.path("/calendar/events"), event);
  }
  updateEvent(id: string, changes: Partial<CalendarEvent>): Promise<CalendarEvent> {
    return this.send("PATCH", this.path(`/calendar/events/${encodeURIComponent(id)}`), changes);
  }
  async deleteEvent(id: string): Promise<void> {
    await this.send("DELETE", this.path(`/calendar/events/${encodeURIComponent(id)}`));
  }
}

export class NoCalendar implements CalendarProvider {
  private fail(): never {
    throw new ProviderError("Geen agenda gekoppeld", "API_ERROR");
  }
  listEvents(): Promise<CalendarEvent[]> {
    return Promise.resolve([]);
  }
  getEvent(): Promise<CalendarEvent> {
    return Promise.reject(new ProviderError("Geen agenda gekoppeld", "API_ERROR"));
  }
  createEvent(): Promise<CalendarEvent> {
    return Promise.resolve().then(() => this.fail());
  }
  updateEvent(): Promise<CalendarEvent> {
    return Promise.resolve().then(() => this.fail());
  }
  deleteEvent(): Promise<void> {
    return Promise.resolve().then(() => this.fail());
  }
}

const RANDOM_CHARS = "0123456789abcdefghijklmnopqrstuvwxyz";

export class DemoCalendar implements CalendarProvider {
  private events = new Map<string, CalendarEvent>();

  constructor(now = new Date()) {
    for (const e of demoWeek(now)) this.events.set(e.id, e);
  }

  listEvents(start: Date, end: Date): Promise<CalendarEvent[]> {
    const from = start.toISOString();
    const to = end.toISOString();
    return Promise.resolve(
      [...this.events.values()].filter((e) => e.endAt >= from && e.startAt <= to).sort(byStart),
    );
  }
  private found(id: string): CalendarEvent {
    const event = this.events.get(id);
    if (!event) throw new CalendarNotFoundError(`Event ${id}`);
    return event;
  }
  getEvent(id: string): Promise<CalendarEvent> {
    return Promise.resolve().then(() => this.found(id));
  }
  createEvent(event: NewCalendarEvent): Promise<CalendarEvent> {
    let random = "";
    for (let i = 0; i < 4; i++) random += RANDOM_CHARS[Math.floor(Math.random() * 36)];
    const created = { ...event, id: `evt-${Date.now()}-${random}` };
    this.events.set(created.id, created);
    return Promise.resolve(created);
  }
  updateEvent(id: string, changes: Partial<CalendarEvent>): Promise<CalendarEvent> {
    return Promise.resolve().then(() => {
      const updated = { ...this.found(id), ...changes, id };
      this.events.set(id, updated);
      return updated;
    });
  }
  deleteEvent(id: string): Promise<void> {
    return Promise.resolve().then(() => {
      this.found(id);
      this.events.delete(id);
    });
  }
}
