#pragma once
// Civil (wall-clock) date-times as iCal writes them, and the calendar arithmetic over them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvel/time/iso.hpp"

namespace tarvel::calendar::detail {

inline constexpr std::int64_t kDayMs = 86'400'000;

struct Civil {
  std::int64_t day = 0;  // days since 1970-01-01
  int seconds = 0;       // seconds since midnight

  friend auto operator<=>(const Civil&, const Civil&) = default;
  [[nodiscard]] std::int64_t asUtcMs() const { return day * kDayMs + seconds * 1000LL; }
};

// A DATE or DATE-TIME value: "20260301", "20260301T093000" or "20260301T093000Z".
struct IcsTime {
  Civil civil;
  bool date = false;
  bool utc = false;
};

std::optional<IcsTime> parseIcsTime(std::string_view value);

// 0 = Sunday … 6 = Saturday.
inline int weekday(std::int64_t day) { return static_cast<int>(((day % 7) + 11) % 7); }

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Ymd {
  std::int64_t y;
  unsigned m, d;
};
inline Ymd ymd(std::int64_t day) {
  Ymd out{};
  time::civilFromDays(day, out.y, out.m, out.d);
  return out;
}
inline unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace tarvel::calendar::detail
