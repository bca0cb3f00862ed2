// The agenda's events for a range: the chosen calendars and the iCal feeds together, coloured,
// kept fresh every 30 seconds for a real mailbox, and written into every cached list after a change.

import { type QueryClient, useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";

import { useT } from "../i18n";
import { queryKey } from "../service/queryKeys";
import { useSessionStore } from "../session";
import { useAccounts, useSettings } from "../settings";
import { toasts } from "../toast/ToastStore";
import { feedEvents } from "./feeds";
import { agendaEvents, colourOf, isMock } from "./source";
import { byStart, type CalendarEvent } from "./types";

export const CALENDAR_REFRESH_MS = 30_000;

export function useCalendarEvents(start: Date, end: Date, scope: string) {
  const t = useT();
  const feeds = useSettings((s) => s.integrations.icalFeeds);
  const realProvider = useSettings((s) => s.integrations.realProvider);
  const colours = useSettings((s) => s.calendar.eventColorById);
  const categories = useSettings((s) => s.categories);
  const accounts = useAccounts((s) => s.accounts);
  const activeAccountId = useAccounts((s) => s.activeAccountId);
  const connections = useSessionStore((s) => s.connections);
  const status = useSessionStore((s) => s.status);
  const real = !isMock();
  const feedUrls = feeds.filter((u): u is string => typeof u === "string");
  const key = queryKey(
    "calendar",
    start.toISOString().slice(0, 10),
    end.toISOString().slice(0, 10),
    feedUrls.join("|"),
    realProvider,
    activeAccountId,
    connections.map((c) => `${c.id}:${c.provider}:${c.email}`).join("|"),
    real,
    status,
    Object.entries(colours)
      .map(([id, c]) => `${id}:${c}`)
      .sort()
      .join("|"),
    accounts.map((a) => `${a.id}:${a.color}:${a.providerConnectionId ?? ""}`).join("|"),
    categories
      .map((c) => `${c.id}:${c.name}:${c.color}`)
      .sort()
      .join("|"),
    scope,
  );
  const reported = useRef(new Set<string>());
  const query = useQuery({
    queryKey: key,
    queryFn: async () => {
      const [events, feed] = await Promise.all([
        agendaEvents(start, end, scope),
        feedEvents(feedUrls, start, end),
      ]);
      const all = [...events, ...feed.events].map((e) => {
        const color = colourOf(e);
        return color === undefined ? e : { ...e, color };
      });
      return { events: all.sort(byStart), failures: feed.failures };
    },
    refetchInterval: real ? CALENDAR_REFRESH_MS : false,
  });
  // One notice per failing feed and reason, not one per refresh.
  const failures = query.data?.failures;
  useEffect(() => {
    for (const f of failures ?? []) {
      const id = `${f.url} ${f.reason}`;
      if (reported.current.has(id)) continue;
      reported.current.add(id);
      toasts.push({
        message: t("calendar.feedFailed", { url: f.url, reason: f.reason }),
        durationMs: 6000,
      });
    }
  }, [failures, t]);
  return query;
}

interface CachedList {
  events: CalendarEvent[];
  failures: unknown[];
}

function localDayStart(date: string): number {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(y ?? 0, (m ?? 1) - 1, d ?? 1).getTime();
}

/** Puts the event into every cached agenda list whose range it overlaps (replacing one with its id). */
export function writeEventIntoCache(client: QueryClient, event: CalendarEvent): void {
  for (const [key, data] of client.getQueriesData<CachedList>({ queryKey: ["calendar"] })) {
    if (!data) continue;
    const [, from, to] = key as [string, string, string];
    if (!/^\d{4}-\d{2}-\d{2}$/.test(from) || !/^\d{4}-\d{2}-\d{2}$/.test(to)) continue;
    const start = localDayStart(from);
    const end = localDayStart(to) + 86_400_000 - 1;
    const others = data.events.filter((e) => e.id !== event.id);
    const old = data.events.find((e) => e.id === event.id);
    const overlaps = Date.parse(event.startAt) < end && Date.parse(event.endAt) > start;
    const events = overlaps ? [...others, { ...old, ...event }].sort(byStart) : others;
    client.setQueryData<CachedList>(key, { ...data, events });
  }
}

export function markCalendarStale(client: QueryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: ["calendar"] });
}
