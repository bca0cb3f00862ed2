/*
 * Writes times as short Dutch texts for the list. relativeTime looks back, returnTime looks ahead,
 * and ageGroup sorts by age alone. The first two turn both moments into local calendar dates and
 * compare day numbers, so midnight separates today from its neighbours. Their results therefore
 * follow the time zone of the process.
 */
#include "tarvel/list/times.hpp"

#include <ctime>

#include "tarvel/time/iso.hpp"

namespace tarvel::list {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMs = 86'400'000;

// Dutch short and long names, as the browser's nl formatting writes them.
constexpr const char* kShortWeekdays[] = {"zo", "ma", "di", "wo", "do", "vr", "za"};
constexpr const char* kLongWeekdays[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                         "donderdag", "vrijdag", "zaterdag"};
constexpr const char* kShortMonths[] = {"jan", "feb", "mrt", "apr", "mei", "jun",
                                        "jul", "aug", "sep", "okt", "nov", "dec"};

struct Local {
  int year = 1970, month = 0, day = 1, weekday = 4, hour = 0, minute = 0;
  std::int64_t dayNumber = 0;  // days since 1970-01-01 of the local date
};

// Rounds down below zero too, where plain division rounds towards zero: -1 ms falls in second -1,
// not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Local local(std::int64_t ms) {
  const auto seconds = static_cast<std::time_t>(floorDiv(ms, 1000));
  std::tm tm{};
  Local out;
  // If the conversion fails the default Local comes back: 1 January 1970, whose weekday 4 is
  // Thursday.
  if (localtime_r(&seconds, &tm) == nullptr) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon;
  out.day = tm.tm_mday;
  out.weekday = tm.tm_wday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.dayNumber = time::daysFromCivil(out.year, static_cast<unsigned>(out.month + 1),
                                      static_cast<unsigned>(out.day));
  return out;
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string clock(const Local& l) { return two(l.hour) + ":" + two(l.minute); }
std::string dayMonth(const Local& l) { return std::to_string(l.day) + " " + kShortMonths[l.month]; }
std::string dayMonthYear(const Local& l) {
  // The double remainder keeps negative years in range: -5 gives 95, and 2005 gives "05".
  return dayMonth(l) + " " + two(((l.year % 100) + 100) % 100);
}

}  // namespace

const char* const kAgeGroupLabels[4] = {"Vandaag", "Deze week", "Deze maand", "Ouder"};

std::string relativeTime(std::int64_t t, std::int64_t now) {
  // Times ahead of now end here as well, since the difference is then negative.
  if (now - t < kMinuteMs) return "nu";
  const Local at = local(t);
  const Local today = local(now);
  if (at.dayNumber == today.dayNumber) return clock(at);
  // Ten to midnight seen at ten past reads "gist · 23:50", though only 20 minutes have gone by.
  if (at.dayNumber == today.dayNumber - 1) return "gist · " + clock(at);
  if (now - t < 7 * kDayMs) return std::string(kShortWeekdays[at.weekday]) + " · " + clock(at);
  if (at.year == today.year) return dayMonth(at) + " · " + clock(at);
  return dayMonthYear(at);
}

std::string returnTime(std::int64_t t, std::int64_t now) {
  if (t <= now) return "nu";
  const Local at = local(t);
  const Local today = local(now);
  const std::int64_t days = at.dayNumber - today.dayNumber;
  if (days == 0) return "vandaag " + clock(at);
  if (days == 1) return "morgen " + clock(at);
  // Stops at 6 days, because day 7 has the same weekday as today.
  if (days >= 2 && days <= 6) return std::string(kLongWeekdays[at.weekday]) + " " + clock(at);
  if (at.year == today.year) return dayMonth(at) + " " + clock(at);
  return dayMonthYear(at);
}

// Elapsed time counts here, not dates: exactly 24 hours gives 1 and exactly 30 days gives 3.
int ageGroup(std::int64_t t, std::int64_t now) {
  const std::int64_t age = now - t;
  if (age < kDayMs) return 0;
  if (age < 7 * kDayMs) return 1;
  if (age < 30 * kDayMs) return 2;
  return 3;
}

}  // namespace tarvel::list
