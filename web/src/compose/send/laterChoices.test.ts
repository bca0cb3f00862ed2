import { describe, expect, it } from "vitest";

import { laterChoices, localDateTimeValue, parseLocalDateTime } from "./laterChoices";

const at = (text: string) => new Date(text).getTime();

describe("the moments the send-later menu offers", () => {
  it.each([
    // Wednesday afternoon: all four, Monday five days on.
    ["2026-12-16T15:10:00", ["inHour", "tomorrowMorning", "tomorrowAfternoon", "monday"]],
    // Sunday: tomorrow morning is Monday already.
    ["2026-12-20T10:00:00", ["inHour", "tomorrowMorning", "tomorrowAfternoon"]],
    // Monday 07:00: next Monday 08:00 is more than seven days away.
    ["2026-12-21T07:00:00", ["inHour", "tomorrowMorning", "tomorrowAfternoon"]],
  ])("at %s", (now, ids) => {
    const choices = laterChoices(at(now));
    expect(choices.map((c) => c.id)).toEqual(ids);
    for (const c of choices) expect(c.at).toBeGreaterThan(at(now));
  });

  it("names tomorrow and Monday at their local hour", () => {
    const choices = laterChoices(at("2026-12-16T15:10:00"));
    const local = (id: string) => localDateTimeValue(choices.find((c) => c.id === id)!.at);
    expect(local("tomorrowMorning")).toBe("2026-12-17T08:00:00");
    expect(local("tomorrowAfternoon")).toBe("2026-12-17T13:00:00");
    expect(local("monday")).toBe("2026-12-21T08:00:00");
  });
});

describe("a date and time typed by the user", () => {
  it.each([
    ["2026-12-17T08:30", at("2026-12-17T08:30:00")],
    ["2026-12-17T08:30:15", at("2026-12-17T08:30:15")],
    ["2026-02-31T08:30", null],
    ["", null],
    ["morgen", null],
  ])("%j", (text, expected) => {
    expect(parseLocalDateTime(text)).toBe(expected);
  });
});
