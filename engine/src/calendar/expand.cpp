/*
 * Turns an iCal feed into a flat list of events that overlap a time range. expandFeed parses the
 * feed, and collect gathers its events and time zones. Each event then becomes a Source with a UTC
 * start and a length, and is filed either as a master or as the replacement of one instance of a
 * series. Masters with a rule or extra dates go through expandSeries, the others are emitted once,
 * and the replacements follow. Last come unique keys, the sort by start and the cut to the
 * maximum. Sources point into the parsed components and the zones, so both must outlive them.
 */
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "recurrence.hpp"
#include "tarvel/calendar/calendar.hpp"
#include "tarvel/files/ics.hpp"
#include "tarvel/time/iso.hpp"
#include "zones.hpp"

namespace tarvel::calendar {
namespace {

using detail::Civil;
using detail::IcsTime;
using detail::kDayMs;
using files::IcsComponent;
using files::IcsProperty;

std::string trimmed(std::string s) {
  // The parameter is unsigned char because std::isspace is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

std::string text(const IcsComponent& c, std::string_view name) {
  const auto* p = c.property(name);
  return p ? trimmed(files::unescapeIcsText(p->value)) : std::string();
}

// A time of the feed: its wall-clock value and the zone it is read in.
struct Moment {
  IcsTime time;
  const detail::Zone* zone = nullptr;

  // Reads any wall-clock value the way this moment is read, which lets a series convert its later
  // occurrences in the zone of its first. Dates and UTC times bypass the zone, so an all-day event
  // starts at midnight UTC.
  [[nodiscard]] std::optional<std::int64_t> utcMs(const Civil& civil) const {
    if (time.date || time.utc) return civil.asUtcMs();
    return zone->toUtcMs(civil);
  }
  [[nodiscard]] std::optional<std::int64_t> utcMs() const { return utcMs(time.civil); }
};

std::optional<Moment> moment(const IcsProperty& p, const detail::Zones& zones) {
  // A PERIOD value starts before its slash.
  const std::string_view value = std::string_view(p.value).substr(0, p.value.find('/'));
  const auto t = detail::parseIcsTime(value);
  if (!t) return std::nullopt;
  return Moment{*t, &zones.find(p.param("TZID"))};
}

// Every value of every property `name` (EXDATE and RDATE may list several per line).
std::vector<Moment> moments(const IcsComponent& c, std::string_view name,
                            const detail::Zones& zones) {
  std::vector<Moment> out;
  for (const auto& p : c.properties) {
    if (p.name != name) continue;
    std::string_view rest = p.value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      // The copy keeps the parameters, so a TZID given once on the line applies to each value in
      // its list. Values that cannot be read are skipped.
      IcsProperty one = p;
      one.value = std::string(rest.substr(0, comma));
      if (auto m = moment(one, zones)) out.push_back(*m);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  return out;
}

// DURATION: [+-]P[nW][nD][T[nH][nM][nS]].
std::optional<std::int64_t> durationMs(std::string_view v) {
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty() || (v[0] != 'P' && v[0] != 'p')) return std::nullopt;
  std::int64_t total = 0, number = 0;
  bool digits = false;
  for (std::size_t i = 1; i < v.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[i])));
    if (c >= '0' && c <= '9') {
      // Tested before the next digit is added, so number never exceeds 1,000,000,009 and its
      // product with a week in milliseconds, about 6e17, fits in 64 bits.
      if (number > 100'000'000) return std::nullopt;
      number = number * 10 + (c - '0');
      digits = true;
      continue;
    }
    if (c == 'T') continue;
    if (!digits) return std::nullopt;
    const std::int64_t unit = c == 'W' ? 7 * kDayMs : c == 'D' ? kDayMs : c == 'H' ? 3'600'000
                              : c == 'M'   ? 60'000
                              : c == 'S'   ? 1000
                                           : 0;
    if (unit == 0) return std::nullopt;
    total += number * unit;
    number = 0;
    digits = false;
  }
  return negative ? -total : total;
}

std::string fallbackUid(const IcsComponent& c) {
  // FNV-1a over the start and the title: the same event gets the same id at every refresh.
  std::uint64_t h = 1469598103934665603ULL;
  for (const auto name : {"DTSTART", "SUMMARY"}) {
    if (const auto* p = c.property(name)) {
      for (const unsigned char ch : p->value) h = (h ^ ch) * 1099511628211ULL;
    }
    // The separator is mixed in after each property, present or not, so that "ab" then "c" hashes
    // differently from "a" then "bc".
    h = (h ^ 0xff) * 1099511628211ULL;
  }
  std::string out;
  for (int i = 0; i < 8; ++i, h /= 36) out += "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36];
  return "evt-" + out;
}

struct Source {
  const IcsComponent* component;
  std::string uid;
  Moment start;
  std::int64_t startMs = 0;
  std::int64_t lengthMs = 0;  // whole days for an all-day event
};

// Gives nothing when the start is missing, unreadable or cannot be converted to UTC. A bad end
// does not lose the event; it only falls back to the minimum length.
std::optional<Source> source(const IcsComponent& c, const detail::Zones& zones) {
  const auto* dtstart = c.property("DTSTART");
  if (!dtstart) return std::nullopt;
  const auto start = moment(*dtstart, zones);
  if (!start) return std::nullopt;
  const auto startMs = start->utcMs();
  if (!startMs) return std::nullopt;
  Source s{&c, text(c, "UID"), *start, *startMs, 0};
  if (s.uid.empty()) s.uid = fallbackUid(c);
  const bool allDay = start->time.date;
  std::optional<std::int64_t> end;
  if (const auto* dtend = c.property("DTEND")) {
    if (const auto m = moment(*dtend, zones)) {
      // For an all-day event only the day of DTEND counts, even if it carries a time. DURATION is
      // consulted only when there is no DTEND at all.
      end = allDay ? std::optional(m->time.civil.day * kDayMs) : m->utcMs();
    }
  } else if (const auto* duration = c.property("DURATION")) {
    if (const auto d = durationMs(duration->value)) end = *startMs + *d;
  }
  const std::int64_t minimum = allDay ? kDayMs : 0;
  // An end that is missing or too early gives the minimum: one day for an all-day event, zero for
  // a timed one.
  s.lengthMs = end && *end - *startMs >= minimum ? *end - *startMs : minimum;
  // Rounds down to whole days: an all-day event with a duration of PT36H lasts one day.
  if (allDay) s.lengthMs = std::max<std::int64_t>(kDayMs, s.lengthMs / kDayMs * kDayMs);
  return s;
}

// The event is marked as not recurring; callers that emit an instance of a series set the flag
// afterwards.
FeedEvent event(const Source& s, std::int64_t startMs, std::int64_t endMs, std::string key) {
  const IcsComponent& c = *s.component;
  return FeedEvent{std::move(key),
                   text(c, "SUMMARY"),
                   text(c, "LOCATION"),
                   text(c, "DESCRIPTION"),
                   startMs,
                   endMs,
                   s.start.time.date,
                   false};
}

// Built from the start the series gave the instance, not the one it was moved to, so a rescheduled
// instance keeps its key. A time that cannot be formatted is written as plain milliseconds.
std::string instanceKey(const std::string& uid, std::int64_t originalStart) {
  const auto iso = time::formatIso(originalStart);
  return uid + "@" + (iso ? iso.value() : std::to_string(originalStart));
}

// The occurrences of a recurring (or RDATE-listed) event in the range.
void expandSeries(const Source& s, const detail::Rule* rule, const detail::Zones& zones,
                  std::int64_t rangeStart, std::int64_t rangeEnd,
                  const std::set<std::int64_t>& overridden, Expansion& out) {
  const IcsComponent& c = *s.component;
  std::set<std::int64_t> excluded;
  std::set<std::int64_t> excludedDays;
  for (const auto& m : moments(c, "EXDATE", zones)) {
    // An EXDATE that is only a date removes the rule's occurrences on that wall-clock day,
    // whatever their time. One with a time removes just the start at that instant.
    if (m.time.date) excludedDays.insert(m.time.civil.day);
    if (const auto ms = m.utcMs()) excluded.insert(*ms);
  }
  std::vector<std::int64_t> starts;
  bool truncated = false;
  if (rule) {
    // A day's margin either side: wall-clock days and UTC days differ by the zone's offset.
    const std::int64_t fromDay = detail::floorDiv(rangeStart - s.lengthMs, kDayMs) - 1;
    const std::int64_t toDay = detail::floorDiv(rangeEnd, kDayMs) + 1;
    // The end of the rule is compared in its own form. A date includes its whole day, so
    // UNTIL=20260301 admits an occurrence at 18:00 that day. A UTC time is compared with the
    // candidate converted to UTC, and a local time with the candidate's wall clock.
    const auto untilOk = [&](const Civil& civil) {
      if (!rule->until) return true;
      if (rule->until->date) return civil.day <= rule->until->civil.day;
      if (rule->until->utc) {
        const auto ms = s.start.utcMs(civil);
        return ms && *ms <= rule->until->civil.asUtcMs();
      }
      return civil <= rule->until->civil;
    };
    const auto walk =
        detail::walkRule(*rule, s.start.time.civil, fromDay, toDay, untilOk, kMaxOccurrencesPerEvent);
    truncated = walk.truncated;
    for (const auto& civil : walk.starts) {
      if (excludedDays.count(civil.day)) continue;
      // The rule is walked in wall-clock time and converted only here, so a 09:00 meeting stays at
      // 09:00 when the zone's offset changes. Times that have no conversion are left out.
      if (const auto ms = s.start.utcMs(civil)) starts.push_back(*ms);
    }
  } else {
    // With no rule, the event's own start is one occurrence, and the RDATE values add the rest.
    starts.push_back(s.startMs);
  }
  for (const auto& m : moments(c, "RDATE", zones)) {
    if (const auto ms = m.utcMs()) starts.push_back(*ms);
  }
  // An RDATE may repeat a start the rule already gave. Since unique merges only neighbours, the
  // sort has to come first.
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  for (const std::int64_t start : starts) {
    // Tested after the merge, so that exclusions and replacements also apply to starts that came
    // from RDATE.
    if (excluded.count(start) || overridden.count(start)) continue;
    // The range is half-open: an occurrence that ends exactly at rangeStart or starts exactly at
    // rangeEnd is outside it.
    if (start + s.lengthMs <= rangeStart || start >= rangeEnd) continue;
    FeedEvent e = event(s, start, start + s.lengthMs, instanceKey(s.uid, start));
    e.recurring = true;
    out.events.push_back(std::move(e));
  }
  out.truncated = out.truncated || truncated;
}

void collect(const std::vector<IcsComponent>& components, std::vector<const IcsComponent*>& events,
             detail::Zones& zones) {
  for (const auto& c : components) {
    // Stores pointers into the component tree, which must therefore stay alive and unchanged while
    // they are used.
    if (c.name == "VEVENT") events.push_back(&c);
    if (c.name == "VTIMEZONE") zones.add(c);
    if (c.name == "VCALENDAR") collect(c.children, events, zones);
  }
}

}  // namespace

Result<Expansion> expandFeed(files::ByteView feed, std::int64_t rangeStart, std::int64_t rangeEnd) {
  auto components = files::readIcsComponents(feed, kMaxFeedBytes);
  if (!components) return components.error();
  std::vector<const IcsComponent*> vevents;
  detail::Zones zones;
  // All zones are collected before any event time is read, because a VTIMEZONE may stand after the
  // events that use it.
  collect(components.value(), vevents, zones);

  std::vector<Source> masters;
  std::vector<std::pair<Source, std::int64_t>> overrides;  // with the start they replace
  std::map<std::string, std::set<std::int64_t>> overriddenByUid;
  for (const auto* c : vevents) {
    auto s = source(*c, zones);
    if (!s) continue;
    // Replacements are recorded for the whole feed before any series is expanded, as one may
    // appear before its master. An event whose RECURRENCE-ID cannot be read is kept as an ordinary
    // event.
    if (const auto* rid = c->property("RECURRENCE-ID")) {
      if (const auto m = moment(*rid, zones)) {
        if (const auto original = m->utcMs()) {
          overriddenByUid[s->uid].insert(*original);
          overrides.emplace_back(std::move(*s), *original);
          continue;
        }
      }
    }
    masters.push_back(std::move(*s));
  }

  Expansion out;
  static const std::set<std::int64_t> kNone;
  for (const auto& s : masters) {
    const auto* rrule = s.component->property("RRULE");
    const auto rule = rrule ? detail::parseRule(rrule->value) : std::nullopt;
    const auto it = overriddenByUid.find(s.uid);
    const auto& overridden = it == overriddenByUid.end() ? kNone : it->second;
    // A rule that cannot be parsed counts as none, so such an event still appears once at its own
    // start unless it has RDATE values.
    if (rule || s.component->property("RDATE")) {
      expandSeries(s, rule ? &*rule : nullptr, zones, rangeStart, rangeEnd, overridden, out);
    } else if (s.startMs + s.lengthMs > rangeStart && s.startMs < rangeEnd) {
      out.events.push_back(event(s, s.startMs, s.startMs + s.lengthMs, s.uid));
    }
    // Stops only above the maximum, not at it: the surplus event is what makes the final check
    // below set truncated.
    if (out.events.size() > kMaxOccurrences) break;
  }
  for (const auto& [s, original] : overrides) {
    if (s.startMs + s.lengthMs <= rangeStart || s.startMs >= rangeEnd) continue;
    FeedEvent e = event(s, s.startMs, s.startMs + s.lengthMs, instanceKey(s.uid, original));
    e.recurring = true;
    out.events.push_back(std::move(e));
  }

  // A feed may list one UID twice; keys stay unique in file order.
  std::map<std::string, int> seen;
  for (auto& e : out.events) {
    // The first holder keeps its key and repeats become "key#1", "key#2". This has to run before
    // the sort, or the numbers would follow start times instead.
    if (const int n = seen[e.key]++; n > 0) e.key += "#" + std::to_string(n);
  }
  // Sorting before the cut means the latest of the gathered events are the ones dropped. Events
  // with equal starts keep the order in which they were gathered.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const FeedEvent& a, const FeedEvent& b) { return a.startMs < b.startMs; });
  if (out.events.size() > kMaxOccurrences) {
    out.events.resize(kMaxOccurrences);
    out.truncated = true;
  }
  return out;
}

}  // namespace tarvel::calendar
