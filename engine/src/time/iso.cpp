/*
 * Converts between milliseconds since 1970-01-01 UTC and ISO 8601 text. Parsing walks the text
 * once with a shared position, turns the date into a day number through daysFromCivil and adds the
 * time of day. Formatting splits the milliseconds into days and a remainder and goes back through
 * civilFromDays. canonicalTime chains the two, so an accepted text comes out in UTC with three
 * fraction digits. Both directions hold to the same kMaxTimeMs limit.
 */
#include "tarvel/time/iso.hpp"

#include <cstdio>

namespace tarvel::time {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

Error invalid(std::string_view text, std::string_view why) {
  std::string shown(text.substr(0, 64));
  if (text.size() > 64) shown += "…";
  return Error{kInvalidTime, "\"" + shown + "\" is not an ISO time: " + std::string(why)};
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; parseIso checks the month before it calls this.
unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, std::int64_t& out) {
  if (pos + n > s.size()) return false;
  std::int64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // pos and out are written only once all n digits have passed, so a failed read leaves both as
  // they were.
  pos += n;
  out = v;
  return true;
}

bool takeChar(std::string_view s, std::size_t& pos, char c) {
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

// Counts years from March, so a leap day falls at the end of its year and needs no special case.
// 1970-01-01 becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
// 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is
// January 1; the year goes up by one because January and February belong to the March-based year
// before.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

Result<std::string> formatIso(std::int64_t ms) {
  if (ms > kMaxTimeMs || ms < -kMaxTimeMs) {
    return Error{kInvalidTime, "time " + std::to_string(ms) + " ms is out of range"};
  }
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms has rest -1, which
  // becomes 86399999 on day -1, or 1969-12-31T23:59:59.999Z.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civilFromDays(days, y, m, d);
  const auto hh = static_cast<int>(rest / 3'600'000);
  const auto mi = static_cast<int>(rest / 60'000 % 60);
  const auto ss = static_cast<int>(rest / 1000 % 60);
  const auto mss = static_cast<int>(rest % 1000);
  char buf[64];
  if (y >= 0 && y <= 9999) {
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(y), m, d,
                  hh, mi, ss, mss);
  } else {
    // Years outside 0 to 9999 take a sign and six digits, the form parseIso reads back: 10000 is
    // written +010000.
    std::snprintf(buf, sizeof buf, "%c%06lld-%02u-%02uT%02d:%02d:%02d.%03dZ", y < 0 ? '-' : '+',
                  static_cast<long long>(y < 0 ? -y : y), m, d, hh, mi, ss, mss);
  }
  return std::string(buf);
}

Result<std::int64_t> parseIso(std::string_view text) {
  const std::string_view s = text;
  std::size_t pos = 0;
  std::int64_t year = 0;
  if (pos < s.size() && (s[0] == '+' || s[0] == '-')) {
    const bool negative = s[0] == '-';
    ++pos;
    if (!digits(s, pos, 6, year)) return invalid(s, "expected a six-digit year after the sign");
    if (negative && year == 0) return invalid(s, "year -000000 does not exist");
    if (negative) year = -year;
  } else if (!digits(s, pos, 4, year)) {
    return invalid(s, "expected a date as YYYY-MM-DD");
  }
  std::int64_t month = 0;
  std::int64_t day = 0;
  if (!takeChar(s, pos, '-') || !digits(s, pos, 2, month) || !takeChar(s, pos, '-') ||
      !digits(s, pos, 2, day)) {
    return invalid(s, "expected a date as YYYY-MM-DD");
  }
  if (month < 1 || month > 12) return invalid(s, "month out of range");
  if (day < 1 || day > daysInMonth(year, static_cast<unsigned>(month))) {
    return invalid(s, "day out of range");
  }

  std::int64_t ms = 0;
  // A date alone is midnight UTC; once a time follows, a zone is required.
  if (pos < s.size()) {
    if (s[pos] != 'T' && s[pos] != 't') return invalid(s, "expected \"T\" after the date");
    ++pos;
    std::int64_t hh = 0;
    std::int64_t mi = 0;
    std::int64_t ss = 0;
    std::int64_t frac = 0;
    if (!digits(s, pos, 2, hh) || !takeChar(s, pos, ':') || !digits(s, pos, 2, mi)) {
      return invalid(s, "expected a time as HH:MM");
    }
    if (takeChar(s, pos, ':')) {
      if (!digits(s, pos, 2, ss)) return invalid(s, "expected seconds as two digits");
      if (takeChar(s, pos, '.')) {
        std::size_t n = 0;
        // Stops after a tenth digit, so that n > 9 can tell an overlong fraction apart.
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && n < 10) {
          // Digits past the milliseconds are dropped, as Date.parse does.
          if (n < 3) frac = frac * 10 + (s[pos] - '0');
          ++pos;
          ++n;
        }
        if (n == 0 || n > 9) return invalid(s, "expected 1 to 9 fraction digits");
        // Pads short fractions to milliseconds: .5 reads as 5, then becomes 500.
        for (; n < 3; ++n) frac *= 10;
      }
    }
    if (hh > 23) return invalid(s, "hour out of range");
    if (mi > 59) return invalid(s, "minute out of range");
    if (ss > 59) return invalid(s, "second out of range");

    std::int64_t offsetMinutes = 0;
    if (pos >= s.size()) return invalid(s, "missing time zone (\"Z\" or an offset)");
    if (s[pos] == 'Z' || s[pos] == 'z') {
      ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
      const int sign = s[pos] == '-' ? -1 : 1;
      ++pos;
      std::int64_t oh = 0;
      std::int64_t om = 0;
      if (!digits(s, pos, 2, oh)) return invalid(s, "expected an offset as +HH:MM or +HHMM");
      takeChar(s, pos, ':');
      if (!digits(s, pos, 2, om)) return invalid(s, "expected an offset as +HH:MM or +HHMM");
      if (oh > 23 || om > 59) return invalid(s, "offset out of range");
      offsetMinutes = sign * (oh * 60 + om);
    } else {
      return invalid(s, "missing time zone (\"Z\" or an offset)");
    }
    // The offset is subtracted to reach UTC: 10:30+01:00 gives 09:30. The result may be negative
    // or exceed one day, which the day sum below absorbs.
    ms = ((hh * 60 + mi - offsetMinutes) * 60 + ss) * 1000 + frac;
  }
  if (pos != s.size()) return invalid(s, "unexpected text after the time");

  ms += daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMsPerDay;
  // Even year 999999 is about 3.2e16 ms, well inside int64, so the check can follow the sum.
  if (ms > kMaxTimeMs || ms < -kMaxTimeMs) return invalid(s, "out of range");
  return ms;
}

Result<std::string> canonicalTime(std::string_view text) {
  auto ms = parseIso(text);
  if (!ms) return ms.error();
  return formatIso(ms.value());
}

}  // namespace tarvel::time
