/*
 * Converts wall-clock times to UTC instants using the zones a calendar describes. Zones::add turns
 * a VTIMEZONE block into observances stored under its TZID, and find returns that zone or a fixed
 * UTC or floating one, so blocks have to be added before times are looked up. toUtcMs then either
 * takes the time as UTC, searches the observances for the offset in force, or leaves a floating
 * time to the C library's local zone.
 */
#include "zones.hpp"

#include <algorithm>
#include <ctime>
#include <limits>

namespace tarvel::calendar::detail {
namespace {

// "+0100", "-0500", "+053000" as seconds east of UTC.
std::optional<int> offsetSeconds(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  if ((v.size() != 5 && v.size() != 7) || (v[0] != '+' && v[0] != '-')) return std::nullopt;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return std::nullopt;
  }
  auto two = [&](std::size_t at) { return (v[at] - '0') * 10 + (v[at + 1] - '0'); };
  // The sign is applied to the whole sum, so "-0530" is -(18000 + 1800) = -19800.
  const int s = two(1) * 3600 + two(3) * 60 + (v.size() == 7 ? two(5) : 0);
  return v[0] == '-' ? -s : s;
}

bool utcName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name == "UTC" || name == "GMT" || name == "Z" || name == "ETC/UTC" || name == "ETC/GMT" ||
         name == "UNIVERSAL" || name == "ZULU" || name == "COORDINATED UNIVERSAL TIME" ||
         name == "GMT STANDARD TIME" || name == "UTC+00:00";
}

// These live as long as the program, so find can return references to them.
const Zone kFloating(Zone::Kind::Floating);
const Zone kUtc(Zone::Kind::Utc);

}  // namespace

Zone::Zone(std::vector<Observance> observances)
    : kind_(observances.empty() ? Kind::Floating : Kind::Described),
      observances_(std::move(observances)) {}

// The onset with the latest instant not after `utcMs` decides. Before all onsets, the offset that
// the earliest one changed from applies.
int Zone::offsetAtUtc(std::int64_t utcMs) const {
  const std::int64_t day = floorDiv(utcMs, kDayMs);
  std::int64_t bestOnset = std::numeric_limits<std::int64_t>::min();
  int best = 0;
  std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
  int beforeAll = 0;
  auto consider = [&](const Observance& o, const Civil& onsetLocal) {
    // An onset is written in the offset it ends, so 02:00 with offsetFrom 3600 happens at 01:00
    // UTC.
    const std::int64_t onset = onsetLocal.asUtcMs() - o.offsetFrom * 1000LL;
    if (onset <= utcMs && onset > bestOnset) {
      bestOnset = onset;
      best = o.offsetTo;
    }
    if (onset < earliest) {
      earliest = onset;
      beforeAll = o.offsetFrom;
    }
  };
  for (const auto& o : observances_) {
    consider(o, o.start);
    for (const auto& c : o.extra) consider(o, c);
    if (!o.rule) continue;
    // The onsets of the year around the instant are enough to find the one in force.
    const auto untilOk = [&](const Civil& c) {
      if (!o.rule->until) return true;
      const std::int64_t until = o.rule->until->civil.asUtcMs();
      // An UNTIL in UTC is compared with the onset's UTC instant, a local one with its wall time.
      return c.asUtcMs() - (o.rule->until->utc ? o.offsetFrom * 1000LL : 0) <= until;
    };
    // Going back 400 days covers more than a year, so a yearly change is found; the 2 days ahead
    // allow for local and UTC dates that differ.
    for (const auto& c : walkRule(*o.rule, o.start, day - 400, day + 2, untilOk, 8).starts) {
      consider(o, c);
    }
  }
  return bestOnset == std::numeric_limits<std::int64_t>::min() ? beforeAll : best;
}

std::optional<std::int64_t> Zone::toUtcMs(const Civil& local) const {
  const std::int64_t wall = local.asUtcMs();
  switch (kind_) {
    case Kind::Utc:
      return wall;
    case Kind::Described: {
      // Twice: the offset of the guess decides; a time in the spring gap lands after it.
      std::int64_t utc = wall - offsetAtUtc(wall) * 1000LL;
      utc = wall - offsetAtUtc(utc) * 1000LL;
      return utc;
    }
    case Kind::Floating:
      break;
  }
  const Ymd d = ymd(local.day);
  // Years outside this range skip the C library and count as UTC.
  if (d.y < 1000 || d.y > 9999) return wall;
  std::tm tm{};
  tm.tm_year = static_cast<int>(d.y - 1900);
  tm.tm_mon = static_cast<int>(d.m) - 1;
  tm.tm_mday = static_cast<int>(d.d);
  tm.tm_hour = local.seconds / 3600;
  tm.tm_min = local.seconds / 60 % 60;
  tm.tm_sec = local.seconds % 60;
  // Lets mktime work out whether daylight saving applies.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t) * 1000;
}

void Zones::add(const files::IcsComponent& vtimezone) {
  const auto* tzid = vtimezone.property("TZID");
  if (!tzid) return;
  std::vector<Observance> observances;
  for (const auto& child : vtimezone.children) {
    if (child.name != "STANDARD" && child.name != "DAYLIGHT") continue;
    const auto* start = child.property("DTSTART");
    const auto* from = child.property("TZOFFSETFROM");
    const auto* to = child.property("TZOFFSETTO");
    if (!start || !to) continue;
    const auto when = parseIcsTime(start->value);
    const auto offsetTo = offsetSeconds(to->value);
    if (!when || !offsetTo) continue;
    // Without a readable TZOFFSETFROM the block is taken as changing nothing: both offsets are
    // equal.
    const auto offsetFrom = from ? offsetSeconds(from->value) : offsetTo;
    Observance o{when->civil, offsetFrom.value_or(*offsetTo), *offsetTo, std::nullopt, {}};
    // A rule that parseRule refuses leaves only the start and the RDATE onsets.
    if (const auto* rrule = child.property("RRULE")) o.rule = parseRule(rrule->value);
    for (const auto& p : child.properties) {
      if (p.name != "RDATE") continue;
      std::string_view rest = p.value;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (const auto t = parseIcsTime(rest.substr(0, comma))) o.extra.push_back(t->civil);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      }
    }
    observances.push_back(std::move(o));
  }
  // A block without usable observances is still stored, as a floating zone, and a repeated TZID
  // replaces the earlier one.
  zones_.insert_or_assign(tzid->value, Zone(std::move(observances)));
}

const Zone& Zones::find(const std::string* tzid) const {
  if (!tzid) return kFloating;
  // The calendar's own description goes before the name, even for a TZID called "UTC".
  if (const auto it = zones_.find(*tzid); it != zones_.end()) return it->second;
  return utcName(*tzid) ? kUtc : kFloating;
}

}  // namespace tarvel::calendar::detail
