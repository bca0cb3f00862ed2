// The user's iCal feeds: fetched from their own addresses (through the desktop host's outside
// request in the window), expanded for the range by the engine, and shown read-only. A feed that
// fails reports its own error and never holds back the others.

import { callBytes } from "../engine";
import { outsideFetch } from "../service/outsideFetch";
import type { CalendarEvent } from "./types";

export const FEED_COLOR = "#22d3ee";

export interface FeedResult {
  events: CalendarEvent[];
  failures: { url: string; reason: string }[];
}

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export async function feedEvents(
  urls: readonly unknown[],
  start: Date,
  end: Date,
  fetchFeed = outsideFetch,
): Promise<FeedResult> {
  const feeds = urls
    .map((u) => (typeof u === "string" ? u.trim() : ""))
    .map((url, index) => ({ url, index }))
    .filter((f) => f.url !== "");
  const settled = await Promise.allSettled(
    feeds.map(async ({ url, index }) => {
      const answer = await fetchFeed(url);
      if (!answer.ok) throw new Error(`iCal HTTP ${answer.status}`);
      const { events } = callBytes("calendar.expandFeed", new TextEncoder().encode(answer.body), {
        rangeStart: start.toISOString(),
        rangeEnd: end.toISOString(),
      });
      return events.map((e): CalendarEvent => ({
        id: `ical-${index}-${e.key}`,
        calendarId: `ical-${index}`,
        title: e.title === "" ? "Externe afspraak" : e.title,
        startAt: e.startAt,
        endAt: e.endAt,
        allDay: e.allDay,
        attendees: [],
        organizer: { email: "ical-feed@invalid", name: "iCal feed" },
        status: "confirmed",
        visibility: "busy",
        color: FEED_COLOR,
        source: "external",
        readOnly: true,
        ...(e.location === undefined ? {} : { location: e.location }),
        ...(e.description === undefined ? {} : { description: e.description }),
      }));
    }),
  );
  const result: FeedResult = { events: [], failures: [] };
  settled.forEach((s, i) => {
    if (s.status === "fulfilled") result.events.push(...s.value);
    else result.failures.push({ url: feeds[i]?.url ?? "", reason: reasonOf(s.reason) });
  });
  return result;
}
