#pragma once
// RRULE: the recurrence rule of an event, walked in the event's own wall-clock time so that a
// 09:00 meeting stays at 09:00 across daylight saving changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "civil.hpp"

namespace tarvel::calendar::detail {

enum class Freq { Daily, Weekly, Monthly, Yearly };

struct Rule {
  Freq freq = Freq::Daily;
  int interval = 1;
  std::optional<std::int64_t> count;
  std::optional<IcsTime> until;
  std::vector<std::pair<int, int>> byDay;  // {ordinal (0 = every), weekday 0 = Sunday}
  std::vector<int> byMonthDay, byMonth, bySetPos;
  int weekStart = 1;  // Monday
};

// Nothing for a rule this reader does not expand (another FREQ, BYWEEKNO, BYYEARDAY, BYHOUR…):
// the event then shows only its first occurrence.
std::optional<Rule> parseRule(std::string_view text);

struct Walk {
  std::vector<Civil> starts;  // the occurrences whose day lies in [fromDay, toDay]
  bool truncated = false;
};

// Occurrences of `rule` from `first` (which is always the first one and counts toward COUNT) up
// to `toDay`; those before `fromDay` are walked (for COUNT) but not returned. `untilOk` tells
// whether an occurrence still lies before UNTIL.
Walk walkRule(const Rule& rule, const Civil& first, std::int64_t fromDay, std::int64_t toDay,
              const std::function<bool(const Civil&)>& untilOk, std::size_t cap);

// Periods one rule is walked through before the walk gives up on it.
inline constexpr std::size_t kMaxPeriods = 500000;

}  // namespace tarvel::calendar::detail
