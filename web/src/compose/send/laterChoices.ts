// The moments the "Plan in" menu offers, in local time. Only moments ahead of now and within the
// seven days a mail may wait are offered.

export type LaterChoiceId = "inHour" | "tomorrowMorning" | "tomorrowAfternoon" | "monday";

export interface LaterChoice {
  id: LaterChoiceId;
  at: number;
}

const HOUR_MS = 3_600_000;
export const LATER_LIMIT_MS = 7 * 24 * HOUR_MS;

function dayAt(now: number, daysAhead: number, hour: number): number {
  const d = new Date(now);
  d.setDate(d.getDate() + daysAhead);
  d.setHours(hour, 0, 0, 0);
  return d.getTime();
}

export function laterChoices(now: number): LaterChoice[] {
  const weekday = new Date(now).getDay();
  const toMonday = (8 - weekday) % 7 || 7;
  const list: LaterChoice[] = [
    { id: "inHour", at: now + HOUR_MS },
    { id: "tomorrowMorning", at: dayAt(now, 1, 8) },
    { id: "tomorrowAfternoon", at: dayAt(now, 1, 13) },
    // Tomorrow morning already says it on a Sunday.
    ...(toMonday > 1 ? [{ id: "monday" as const, at: dayAt(now, toMonday, 8) }] : []),
  ];
  return list.filter((c) => c.at > now && c.at - now <= LATER_LIMIT_MS);
}

/** The value of a date-and-time field (local time, seconds optional); null when unreadable. */
export function parseLocalDateTime(value: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(value);
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1).map((part) => Number(part ?? 0)) as [
    number,
    number,
    number,
    number,
    number,
    number,
  ];
  const date = new Date(y, mo - 1, d, h, mi, s, 0);
  // 31 February and the like roll over; they are not what was typed.
  if (date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return date.getTime();
}

/** A moment as a date-and-time field shows it (local time, to the second). */
export function localDateTimeValue(ms: number): string {
  const d = new Date(ms);
  const two = (n: number) => String(n).padStart(2, "0");
  return (
    `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}` +
    `T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`
  );
}

/** A moment as the notices and the menu name it: short weekday, day, short month and time. */
export function laterText(at: number, language: string): string {
  return new Intl.DateTimeFormat(language === "en" ? "en-GB" : "nl-NL", {
    weekday: "short",
    day: "numeric",
    month: "short",
    hour: "2-digit",
    minute: "2-digit",
  }).format(at);
}
