/*
 * Reads the text of a recurrence rule into a Rule and lists its occurrences one period (day, week,
 * month or year) at a time. walkRule asks skipTo for a starting index, then period builds the
 * candidate days of each step, using spanDays for months and years and applySetPos to sort and
 * pick. Days are plain day numbers and the time of day is copied from the first occurrence, so no
 * zone offset enters the walk. The walk stops at the first day past its end, so it relies on
 * ascending days.
 */
#include "recurrence.hpp"

#include <algorithm>
#include <string>

namespace tarvel::calendar::detail {
namespace {

// An empty string fails, so a string that passes has at least one digit and std::stoi will not
// throw for want of a number.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A signed whole number of at most 9 digits.
std::optional<int> smallInt(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // The length is tested after the sign is gone, so "-999999999" passes. Nine digits fit an int; a
  // longer run could make std::stoi throw.
  if (!allDigits(s) || s.size() > 9) return std::nullopt;
  const int v = std::stoi(std::string(s));
  return negative ? -v : v;
}

// The position in the table is the weekday number used in all the day arithmetic here, Sunday
// being 0. The match is case-sensitive and works because parseRule upper-cases values first.
std::optional<int> weekdayCode(std::string_view s) {
  static constexpr std::string_view kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  for (int i = 0; i < 7; ++i) {
    if (s == kCodes[i]) return i;
  }
  return std::nullopt;
}

// The pieces are views into `s` and live no longer than its storage. Empty pieces are dropped, so
// "MO,,TU," gives two.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  // Running to i == s.size() closes the last piece as if a separator followed it.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      if (i > from) out.push_back(s.substr(from, i - from));
      from = i + 1;
    }
  }
  return out;
}

// Numbers in [-limit, limit] without 0; a value out of that range spoils the rule.
bool readNumbers(std::string_view value, int limit, bool signedOk, std::vector<int>& out) {
  for (const auto part : split(value, ',')) {
    const auto v = smallInt(part);
    // On failure `out` may already hold earlier numbers; parseRule then drops the whole rule, so
    // they are not used.
    if (!v || *v == 0 || *v > limit || *v < (signedOk ? -limit : 1)) return false;
    out.push_back(*v);
  }
  return true;
}

bool inList(const std::vector<int>& list, int v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Negative values count back from the month's end: -1 in a 31-day month is 31 + 1 - 1 = 31. The
// sum is done in int because -31 in a 28-day month gives -2, which must match no day instead of
// wrapping.
bool monthDayMatches(const std::vector<int>& byMonthDay, unsigned d, unsigned dim) {
  for (const int v : byMonthDay) {
    if ((v > 0 && static_cast<unsigned>(v) == d) ||
        (v < 0 && static_cast<int>(dim) + 1 + v == static_cast<int>(d))) {
      return true;
    }
  }
  return false;
}

// The days of [start, start + length) that BYMONTHDAY and BYDAY pick (ordinals count within the
// span), or the span's day `fallbackDom` when the rule names neither.
std::vector<std::int64_t> spanDays(const Rule& r, std::int64_t start, int length,
                                   unsigned fallbackDom, bool monthSpan) {
  std::vector<std::int64_t> out;
  if (r.byMonthDay.empty() && r.byDay.empty()) {
    // A span too short for the day yields nothing: a monthly rule begun on the 31st skips April,
    // it does not move to the 30th.
    if (static_cast<int>(fallbackDom) <= length) out.push_back(start + fallbackDom - 1);
    return out;
  }
  std::vector<std::int64_t> byDay;
  for (const auto& [ordinal, wd] : r.byDay) {
    // Days from the span's start to the first such weekday. A span that starts on Wednesday (3),
    // looking for Monday (1), gives (1 - 3 + 7) % 7 = 5; with 31 days that leaves (30 - 5) / 7 + 1
    // = 4 Mondays.
    const int firstOffset = (wd - weekday(start) + 7) % 7;
    const int matches = firstOffset < length ? (length - 1 - firstOffset) / 7 + 1 : 0;
    if (ordinal == 0) {
      for (int i = 0; i < matches; ++i) byDay.push_back(start + firstOffset + 7 * i);
    } else {
      // With 4 matches, -1 gives index 3, the last one, while 5 gives index 4, which is out of
      // range and adds no day.
      const int index = ordinal > 0 ? ordinal - 1 : matches + ordinal;
      if (index >= 0 && index < matches) byDay.push_back(start + firstOffset + 7 * index);
    }
  }
  if (r.byMonthDay.empty()) {
    out = std::move(byDay);
  } else {
    for (int i = 0; i < length; ++i) {
      const std::int64_t day = start + i;
      // When both lists are present a day must be in both, as with Friday and 13.
      const bool dayOk = r.byDay.empty() || std::find(byDay.begin(), byDay.end(), day) != byDay.end();
      const unsigned dom = monthSpan ? static_cast<unsigned>(i + 1) : ymd(day).d;
      const unsigned dim = monthSpan ? static_cast<unsigned>(length) : daysInMonth(ymd(day).y, ymd(day).m);
      if (dayOk && monthDayMatches(r.byMonthDay, dom, dim)) out.push_back(day);
    }
  }
  return out;
}

// Positions count through the sorted days without duplicates, so sorting and erasing come first:
// MO and 1MO together name the first Monday twice. With 5 days, -1 picks index 4; positions
// outside the set are ignored.
void applySetPos(const Rule& r, std::vector<std::int64_t>& days) {
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  if (r.bySetPos.empty()) return;
  std::vector<std::int64_t> picked;
  const int n = static_cast<int>(days.size());
  for (const int p : r.bySetPos) {
    const int i = p > 0 ? p - 1 : n + p;
    if (i >= 0 && i < n) picked.push_back(days[static_cast<std::size_t>(i)]);
  }
  // Positions may be listed in any order, such as "-1,1", while walkRule needs ascending days.
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  days = std::move(picked);
}

// firstDay is set even when `days` is empty, so the walk can see that it has passed its end.
struct Period {
  std::int64_t firstDay;
  std::vector<std::int64_t> days;
};

// Computes step `k` directly from `first`, without the steps before it, which is what lets skipTo
// start the walk further on.
Period period(const Rule& r, const Civil& first, std::int64_t k) {
  const Ymd f = ymd(first.day);
  Period p{};
  switch (r.freq) {
    case Freq::Daily: {
      p.firstDay = first.day + k * r.interval;
      const Ymd d = ymd(p.firstDay);
      const bool ok = (r.byMonth.empty() || inList(r.byMonth, static_cast<int>(d.m))) &&
                      (r.byMonthDay.empty() ||
                       monthDayMatches(r.byMonthDay, d.d, daysInMonth(d.y, d.m))) &&
                      (r.byDay.empty() ||
                       std::any_of(r.byDay.begin(), r.byDay.end(), [&](const auto& bd) {
                         return bd.second == weekday(p.firstDay);
                       }));
      if (ok) p.days.push_back(p.firstDay);
      return p;
    }
    case Freq::Weekly: {
      // Backs up to the start of the week holding `first`: a Wednesday (3) with weeks from Monday
      // (1) goes back 2 days. With an interval above 1 this decides which weeks are counted.
      p.firstDay = first.day - (weekday(first.day) - r.weekStart + 7) % 7 + 7 * k * r.interval;
      if (r.byDay.empty()) {
        p.days.push_back(p.firstDay + (weekday(first.day) - r.weekStart + 7) % 7);
      }
      for (const auto& bd : r.byDay) p.days.push_back(p.firstDay + (bd.second - r.weekStart + 7) % 7);
      // Tested per day, since a week can straddle two months.
      std::erase_if(p.days, [&](std::int64_t d) {
        return !r.byMonth.empty() && !inList(r.byMonth, static_cast<int>(ymd(d).m));
      });
      break;
    }
    case Freq::Monthly: {
      // Months are numbered in one run so that a step carries into the next year: November 2024
      // plus 3 is 24301, which splits into year 2025 and month 2.
      const std::int64_t index = f.y * 12 + (f.m - 1) + k * r.interval;
      const std::int64_t y = floorDiv(index, 12);
      const auto m = static_cast<unsigned>(index - y * 12 + 1);
      p.firstDay = time::daysFromCivil(y, m, 1);
      if (r.byMonth.empty() || inList(r.byMonth, static_cast<int>(m))) {
        p.days = spanDays(r, p.firstDay, static_cast<int>(daysInMonth(y, m)), f.d, true);
      }
      break;
    }
    case Freq::Yearly: {
      const std::int64_t y = f.y + k * r.interval;
      p.firstDay = time::daysFromCivil(y, 1, 1);
      std::vector<int> months = r.byMonth;
      // BYDAY alone counts its ordinals through the whole year, so 20MO is the twentieth Monday;
      // once months are named, they count within each month.
      const bool wholeYear = months.empty() && !r.byDay.empty() && r.byMonthDay.empty();
      if (wholeYear) {
        const int length = static_cast<int>(time::daysFromCivil(y + 1, 1, 1) - p.firstDay);
        p.days = spanDays(r, p.firstDay, length, f.d, false);
        break;
      }
      if (months.empty() && !r.byMonthDay.empty()) months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
      // With neither list the first occurrence's month is used. A start on 29 February thus recurs
      // in leap years only, as spanDays drops day 29 from a 28-day month.
      if (months.empty()) months = {static_cast<int>(f.m)};
      for (const int m : months) {
        const auto month = static_cast<unsigned>(m);
        const auto days = spanDays(r, time::daysFromCivil(y, month, 1),
                                   static_cast<int>(daysInMonth(y, month)), f.d, true);
        p.days.insert(p.days.end(), days.begin(), days.end());
      }
      break;
    }
  }
  applySetPos(r, p.days);
  return p;
}

// The first period worth walking when nothing needs counting from the start.
std::int64_t skipTo(const Rule& r, const Civil& first, std::int64_t fromDay) {
  // COUNT needs each occurrence counted from the first, so nothing may be skipped.
  if (r.count || fromDay <= first.day) return 0;
  const Ymd f = ymd(first.day);
  const Ymd t = ymd(fromDay);
  std::int64_t periods = 0;
  switch (r.freq) {
    case Freq::Daily: periods = (fromDay - first.day) / r.interval; break;
    case Freq::Weekly: periods = (fromDay - first.day) / (7LL * r.interval); break;
    case Freq::Monthly:
      periods = ((t.y * 12 + t.m) - (f.y * 12 + f.m)) / r.interval;
      break;
    case Freq::Yearly: periods = (t.y - f.y) / r.interval; break;
  }
  // Starts one period early, never late; walkRule drops what falls before fromDay. With a weekly
  // rule and 30 days to bridge, 30 / 7 = 4, so the walk starts at 3.
  return std::max<std::int64_t>(0, periods - 1);
}

}  // namespace

std::optional<IcsTime> parseIcsTime(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.remove_suffix(1);
  // This test also guards the conversions below, which would throw on text without digits.
  if (v.size() < 8 || !allDigits(v.substr(0, 8))) return std::nullopt;
  const std::int64_t y = std::stoll(std::string(v.substr(0, 4)));
  const auto m = static_cast<unsigned>(std::stoi(std::string(v.substr(4, 2))));
  const auto d = static_cast<unsigned>(std::stoi(std::string(v.substr(6, 2))));
  if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
  IcsTime t;
  t.civil.day = time::daysFromCivil(y, m, d);
  if (v.size() == 8) {
    t.date = true;
    return t;
  }
  t.utc = v.size() == 16 && (v[15] == 'Z' || v[15] == 'z');
  // The length is settled before v[8] is read: 15 characters for a local time, 16 with a closing
  // Z.
  if ((v.size() != 15 && !t.utc) || (v[8] != 'T' && v[8] != 't') || !allDigits(v.substr(9, 6))) {
    return std::nullopt;
  }
  const int hh = std::stoi(std::string(v.substr(9, 2)));
  const int mm = std::stoi(std::string(v.substr(11, 2)));
  // A leap second, written as 60, is kept inside its minute as 59.
  const int ss = std::min(59, std::stoi(std::string(v.substr(13, 2))));
  if (hh > 23 || mm > 59) return std::nullopt;
  t.civil.seconds = hh * 3600 + mm * 60 + ss;
  return t;
}

// A malformed INTERVAL or WKST leaves the default in place, whereas a bad COUNT, UNTIL or BY list
// rejects the rule, since ignoring it would change which days occur.
std::optional<Rule> parseRule(std::string_view text) {
  Rule r;
  bool freq = false;
  for (const auto part : split(text, ';')) {
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key(part.substr(0, eq));
    std::string value(part.substr(eq + 1));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key == "FREQ") {
      static constexpr std::pair<std::string_view, Freq> kFreqs[] = {
          {"DAILY", Freq::Daily}, {"WEEKLY", Freq::Weekly},
          {"MONTHLY", Freq::Monthly}, {"YEARLY", Freq::Yearly}};
      for (const auto& [name, f] : kFreqs) {
        if (value == name) {
          r.freq = f;
          freq = true;
        }
      }
      if (!freq) return std::nullopt;
    } else if (key == "INTERVAL") {
      const auto v = smallInt(value);
      if (v && *v > 0) r.interval = *v;
    } else if (key == "COUNT") {
      // Twelve digits at most keep std::stoll within range.
      if (!allDigits(value) || value.size() > 12) return std::nullopt;
      r.count = std::stoll(value);
    } else if (key == "UNTIL") {
      r.until = parseIcsTime(value);
      if (!r.until) return std::nullopt;
    } else if (key == "BYDAY") {
      for (const auto part2 : split(value, ',')) {
        if (part2.size() < 2) return std::nullopt;
        // The last two characters are the weekday and the rest is the ordinal: "-1FR" becomes {-1,
        // 5} and "MO" becomes {0, 1}.
        const auto wd = weekdayCode(part2.substr(part2.size() - 2));
        const std::string_view ord = part2.substr(0, part2.size() - 2);
        const auto n = ord.empty() ? std::optional<int>(0) : smallInt(ord);
        if (!wd || !n || *n > 366 || *n < -366) return std::nullopt;
        r.byDay.emplace_back(*n, *wd);
      }
    } else if (key == "BYMONTHDAY") {
      if (!readNumbers(value, 31, true, r.byMonthDay)) return std::nullopt;
    } else if (key == "BYMONTH") {
      if (!readNumbers(value, 12, false, r.byMonth)) return std::nullopt;
    } else if (key == "BYSETPOS") {
      if (!readNumbers(value, 366, true, r.bySetPos)) return std::nullopt;
    } else if (key == "WKST") {
      const auto wd = weekdayCode(value);
      if (wd) r.weekStart = *wd;
    } else if (key.starts_with("BY")) {
      return std::nullopt;
    }
  }
  if (!freq) return std::nullopt;
  return r;
}

Walk walkRule(const Rule& rule, const Civil& first, std::int64_t fromDay, std::int64_t toDay,
              const std::function<bool(const Civil&)>& untilOk, std::size_t cap) {
  Walk w;
  // Starts at 1 because `first` counts even when it lies before fromDay.
  std::int64_t produced = 1;
  if (first.day >= fromDay && first.day <= toDay) w.starts.push_back(first);
  if (rule.count && *rule.count <= 1) return w;
  const std::int64_t k0 = skipTo(rule, first, fromDay);
  for (std::int64_t k = k0; k < k0 + static_cast<std::int64_t>(kMaxPeriods); ++k) {
    const Period p = period(rule, first, k);
    // Compares the period's start, as a period may have no days to compare.
    if (p.firstDay > toDay) return w;
    for (const std::int64_t day : p.days) {
      const Civil c{day, first.seconds};
      // The first period can hold days before `first`, such as the Monday of a week entered on
      // Wednesday; they are not counted.
      if (c <= first) continue;
      if (day > toDay || !untilOk(c)) return w;
      ++produced;
      if (day >= fromDay) {
        // Reached only when one more occurrence turns up, so a result of exactly `cap` starts is
        // not marked truncated for that reason.
        if (w.starts.size() >= cap) {
          w.truncated = true;
          return w;
        }
        w.starts.push_back(c);
      }
      if (rule.count && produced >= *rule.count) return w;
    }
  }
  w.truncated = true;
  return w;
}

}  // namespace tarvel::calendar::detail
