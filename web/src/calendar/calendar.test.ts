import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initEngineForTests } from "../engine/testing";
import { buildEvent } from "./EventEditor";
import { feedEvents } from "./feeds";
import { allDayBars, dropDelta, localDate, timedBlocks, visibleDays } from "./grid";
import { ScopeMissingError, ServiceCalendar } from "./providers";
import type { CalendarEvent } from "./types";

beforeAll(initEngineForTests);
afterEach(() => vi.unstubAllGlobals());

function event(id: string, startAt: string, endAt: string, allDay = false): CalendarEvent {
  return {
    id,
    calendarId: "primary",
    title: id,
    startAt,
    endAt,
    allDay,
    attendees: [],
    status: "confirmed",
    visibility: "busy",
    source: "manual",
  };
}

describe("grid geometry", () => {
  it.each([
    [1, "2026-03-01", "2026-02-23"],
    [0, "2026-03-01", "2026-03-01"],
    [1, "2026-03-04", "2026-03-02"],
  ])("week start %i on %s begins on %s", (weekStartsOn, cursor, first) => {
    const [y, m, d] = cursor.split("-").map(Number);
    const days = visibleDays(new Date(y ?? 0, (m ?? 1) - 1, d), "week", weekStartsOn);
    expect(days).toHaveLength(7);
    expect(localDate(days[0] ?? new Date())).toBe(first);
  });

  it.each([
    [30, 0, 100, 0, 0],
    [0, 24, 100, 0, 30],
    [0, 18, 100, 0, 30],
    [0, -18, 100, 0, -15],
    [160, 12, 100, 2, 15],
  ])(
    "a drag of (%i, %i) in %i px columns moves %i days and %i minutes",
    (dx, dy, w, days, minutes) => {
      expect(dropDelta(dx, dy, w)).toEqual({ days, minutes });
    },
  );

  it("lays overlapping events side by side", () => {
    const day = new Date(2026, 2, 2);
    const at = (h: number, m = 0) => new Date(2026, 2, 2, h, m).toISOString();
    const blocks = timedBlocks(
      [event("a", at(9), at(10)), event("b", at(9, 30), at(10, 30)), event("c", at(10), at(11))],
      day,
      0,
    );
    expect(blocks.map((b) => [b.event.id, b.lane, b.lanes])).toEqual([
      ["a", 0, 2],
      ["b", 1, 2],
      ["c", 0, 2],
    ]);
    expect(blocks[0]?.top).toBe(9 * 48);
  });

  it("places all-day events by their UTC date and clips them to the work week", () => {
    // Friday 6 March to Tuesday 10 March inclusive.
    const trip = event("trip", "2026-03-06T00:00:00.000Z", "2026-03-11T00:00:00.000Z", true);
    const thisWeek = visibleDays(new Date(2026, 2, 4), "workweek", 1);
    const nextWeek = visibleDays(new Date(2026, 2, 11), "workweek", 1);
    expect(allDayBars([trip], thisWeek).map((b) => [b.from, b.to])).toEqual([[4, 4]]);
    expect(allDayBars([trip], nextWeek).map((b) => [b.from, b.to])).toEqual([[0, 1]]);
  });
});

describe("event form", () => {
  const base = {
    title: " Overleg ",
    startTime: "10:00",
    endTime: "09:00",
    invitees: "a@x.nl, ,b@x.nl",
    location: "",
    description: "",
    color: "#14b8a6",
    me: { email: "me@x.nl" },
  };
  it("keeps an end before the start as a 15-minute event and stores all-day days in UTC", () => {
    const timed = buildEvent({
      ...base,
      allDay: false,
      startDate: "2026-03-03",
      endDate: "2026-03-03",
    });
    expect(Date.parse(timed.endAt) - Date.parse(timed.startAt)).toBe(15 * 60_000);
    expect(timed.title).toBe("Overleg");
    expect(timed.attendees.map((a) => a.email)).toEqual(["me@x.nl", "a@x.nl", "b@x.nl"]);
    const allDay = buildEvent({
      ...base,
      allDay: true,
      startDate: "2026-03-03",
      endDate: "2026-03-05",
    });
    expect([allDay.startAt, allDay.endAt]).toEqual([
      "2026-03-03T00:00:00.000Z",
      "2026-03-06T00:00:00.000Z",
    ]);
  });
});

function stubFetch(status: number, body: string) {
  const urls: string[] = [];
  vi.stubGlobal("fetch", (input: RequestInfo | URL) => {
    urls.push(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    return Promise.resolve(new Response(status === 204 ? null : body, { status }));
  });
  return urls;
}

describe("service calendar", () => {
  it.each([
    [
      403,
      '{"code":"CALENDAR_SCOPE_MISSING","provider":"outlook"}',
      "Calendar-toestemming ontbreekt voor outlook",
    ],
    [403, "", "Geen toegang tot deze afspraak"],
    [500, "", "API fout (500)"],
    [404, "", "Niet gevonden"],
  ])("answers %i %s with its own error", async (status, body, message) => {
    stubFetch(status, body);
    await expect(new ServiceCalendar("c1").getEvent("e/1")).rejects.toThrow(message);
  });

  it("names the connection only when it has one and takes 204 as done", async () => {
    const urls = stubFetch(204, "");
    await new ServiceCalendar().deleteEvent("e 1");
    await new ServiceCalendar("c&1").deleteEvent("e1");
    expect(urls[0]).toMatch(/\/calendar\/events\/e%201$/);
    expect(urls[1]).toMatch(/\/calendar\/events\/e1\?connectionId=c%261$/);
  });

  it("keeps the provider of a missing calendar scope", async () => {
    stubFetch(403, '{"code":"CALENDAR_SCOPE_MISSING"}');
    const error = await new ServiceCalendar("c1")
      .listEvents(new Date(0), new Date(1))
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ScopeMissingError);
    expect((error as ScopeMissingError).provider).toBe("gmail");
  });
});

describe("feeds", () => {
  const ics = [
    "BEGIN:VCALENDAR",
    "BEGIN:VEVENT",
    "UID:u1",
    "DTSTART;VALUE=DATE:20260303",
    "DTEND;VALUE=DATE:20260304",
    "END:VEVENT",
    "END:VCALENDAR",
  ].join("\r\n");
  it("reads the good feeds and reports each failing one without holding the others back", async () => {
    const fetchFeed = (url: string) =>
      url.includes("kapot")
        ? Promise.resolve({ status: 500, ok: false, url, headers: {}, body: "" })
        : url.includes("html")
          ? Promise.resolve({ status: 200, ok: true, url, headers: {}, body: "<html></html>" })
          : Promise.resolve({ status: 200, ok: true, url, headers: {}, body: ics });
    const out = await feedEvents(
      [" https://a.example/cal.ics ", "", "https://kapot.example/x.ics", "https://html.example/"],
      new Date("2026-03-01T00:00:00Z"),
      new Date("2026-03-08T00:00:00Z"),
      fetchFeed,
    );
    expect(out.events.map((e) => [e.id, e.startAt, e.allDay, e.readOnly, e.title])).toEqual([
      ["ical-0-u1", "2026-03-03T00:00:00.000Z", true, true, "Externe afspraak"],
    ]);
    expect(out.failures.map((f) => f.url)).toEqual([
      "https://kapot.example/x.ics",
      "https://html.example/",
    ]);
    expect(out.failures[0]?.reason).toBe("iCal HTTP 500");
  });
});
