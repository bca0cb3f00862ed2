/*
 * Works out a sample import's progress and a sample calendar's appointments by arithmetic on the
 * given times. progressAt splits a plan's duration into counting and importing, with stallPoint
 * setting where a stalled import halts. outlookEvents walks over UTC days, gets each day's fixed
 * slots from appointmentsOn and turns those that overlap the range into JSON. Repeated calls with
 * the same arguments therefore agree, down to the event ids.
 */
#include "sample_mailbox.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "clock.hpp"

namespace tarvel::ls {

// With 800 messages over 10000 ms, the first 2000 ms report no total; at 6000 ms, 4000 of the 8000
// importing ms have passed, so done is 800 * 4000 / 8000 = 400.
SyncProgress progressAt(const SyncPlan& plan, std::int64_t nowMs) {
  SyncProgress out;
  if (plan.failure == SyncFailure::UnknownTotal) return out;
  std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - plan.startedMs);
  // An empty mailbox is complete from the start, even under a stall plan. Returning here also
  // keeps the division by plan.messages below from dividing by zero.
  if (plan.messages <= 0) {
    out.total = 0;
    out.completedMs = out.lastSyncedMs = plan.startedMs;
    return out;
  }
  std::int64_t counting = plan.durationMs / 5;
  if (elapsed < counting) return out;
  out.total = plan.messages;
  std::int64_t span = plan.durationMs - counting;
  std::int64_t imported = elapsed - counting;

  if (plan.failure == SyncFailure::Stall) {
    // For 800 messages and a span of 8000 ms the limit is 300, reached 3000 ms into importing.
    // From then on done and lastSyncedMs stand still, and completedMs stays unset.
    std::int64_t limit = stallPoint(plan.messages);
    // The first moment the import reaches the limit, rounded up so it is reached exactly then.
    std::int64_t stallAt =
        plan.startedMs + counting + (limit * span + plan.messages - 1) / plan.messages;
    out.done = span == 0 ? limit : std::min(limit, plan.messages * imported / span);
    out.lastSyncedMs = std::min(nowMs, stallAt);
    return out;
  }
  // Also catches a span of 0, so the division further down cannot be by zero. Completion is the
  // planned end rather than nowMs, so later calls report the same moment.
  if (imported >= span) {
    out.done = plan.messages;
    out.completedMs = out.lastSyncedMs = plan.startedMs + plan.durationMs;
    return out;
  }
  out.done = plan.messages * imported / span;
  out.lastSyncedMs = nowMs;
  return out;
}

std::int64_t stallPoint(std::int64_t messages) { return messages * 3 / 8; }

// Multiplies before dividing to lose less: 1 month gives 33, 36 give 1200. Months outside the
// range are clamped, so a negative value gives none.
std::int64_t sampleMessages(int months) {
  return static_cast<std::int64_t>(std::clamp(months, 0, kMaxSyncMonths)) * 100 / 3;
}

std::int64_t sampleThreads(std::int64_t messages) { return (messages + 2) / 3; }

namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::int64_t kMinuteMs = 60 * 1000;

json person(const std::string& email, const std::optional<std::string>& name) {
  json out = {{"email", email}};
  if (name) out["name"] = *name;
  return out;
}

struct Appointment {
  // Ends up in the event id, so it must be unique within a day. The value "month" also keeps the
  // colleague off the attendee list.
  const char* slot;
  std::int64_t startMs, endMs;
  const char* title;
  bool allDay = false;
  bool invited = false;  // organised by someone else
  const char* location = nullptr;
};

// Which appointments a UTC day holds: 0 = Sunday.
std::vector<Appointment> appointmentsOn(std::int64_t dayMs, int weekday, int dayOfMonth) {
  std::vector<Appointment> out;
  if (dayOfMonth == 1) out.push_back({"month", dayMs, dayMs + kDayMs, "Maandafsluiting", true});
  if (weekday >= 1 && weekday <= 5) {
    out.push_back({"daily", dayMs + 8 * kHourMs + 30 * kMinuteMs,
                   dayMs + 8 * kHourMs + 45 * kMinuteMs, "Dagstart"});
  }
  if (weekday == 2) {
    out.push_back({"one-on-one", dayMs + 12 * kHourMs, dayMs + 12 * kHourMs + 30 * kMinuteMs,
                   "1-op-1 met Eva Jansen", false, false, "Kamer 2.14"});
  }
  if (weekday == 4) {
    out.push_back({"customer", dayMs + 14 * kHourMs, dayMs + 15 * kHourMs,
                   "Klantgesprek Noordlicht", false, true, "Noordlicht, Utrecht"});
  }
  return out;
}

}  // namespace

json outlookEvents(const CalendarOwner& owner, std::int64_t startMs, std::int64_t endMs) {
  json items = json::array();
  const std::string colleague = "eva.jansen@example.com";
  const std::string customer = "j.bakker@example.org";
  // Division truncates towards zero, so a startMs of -1 gives day 0; stepping back one reaches the
  // day that holds it. For later dates this is one extra day, whose appointments the overlap test
  // drops.
  for (std::int64_t day = startMs / kDayMs - 1; day * kDayMs < endMs; ++day) {
    std::int64_t dayMs = day * kDayMs;
    // Day 0 gives 11 % 7 = 4, Thursday. Adding 7 keeps days before 1970 from giving a negative
    // weekday: day -1 gives 10 % 7 = 3.
    int weekday = static_cast<int>(((day % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    std::string date = isoTime(dayMs).substr(0, 10);
    int dayOfMonth = std::stoi(date.substr(8, 2));
    for (const auto& a : appointmentsOn(dayMs, weekday, dayOfMonth)) {
      // Touching is not overlapping: an appointment that ends exactly at startMs or starts exactly
      // at endMs is left out.
      if (a.endMs <= startMs || a.startMs >= endMs) continue;
      std::string compact = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
      json organizer =
          a.invited ? person(customer, "Joris Bakker") : person(owner.email, owner.displayName);
      json attendees = json::array();
      json self = person(owner.email, owner.displayName);
      self["attendeeResponse"] = a.invited ? "tentative" : "organizer";
      attendees.push_back(self);
      if (a.invited) {
        json guest = person(customer, "Joris Bakker");
        guest["attendeeResponse"] = "organizer";
        attendees.push_back(guest);
      } else if (std::string(a.slot) != "month") {
        json guest = person(colleague, "Eva Jansen");
        guest["attendeeResponse"] = "accepted";
        attendees.push_back(guest);
      }
      // Built only from connection, date and slot, so an appointment keeps its id whichever range
      // is asked for.
      json event = {{"id", "outlook-" + owner.connectionId + "-" + compact + "-" + a.slot},
                    {"calendarId", "primary"},
                    {"title", a.title},
                    {"startAt", isoTime(a.startMs)},
                    {"endAt", isoTime(a.endMs)},
                    {"allDay", a.allDay},
                    {"attendees", attendees},
                    {"organizer", organizer},
                    {"status", a.invited ? "tentative" : "confirmed"},
                    {"visibility", "busy"},
                    {"source", a.invited ? "invite" : "manual"},
                    {"mailboxConnectionId", owner.connectionId}};
      if (a.location) event["location"] = a.location;
      items.push_back(std::move(event));
    }
  }
  // Comparing text gives time order as long as isoTime writes every moment in the same fixed-width
  // form.
  std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
    return a["startAt"].get<std::string>() < b["startAt"].get<std::string>();
  });
  return items;
}

}  // namespace tarvel::ls
