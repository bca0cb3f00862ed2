#include "tarvel/time/local.hpp"

#include <ctime>

namespace tarvel::time {
namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::optional<std::int64_t> localDayAt(std::int64_t now, int days, int hour, int minute,
                                       int second) {
  const auto seconds = static_cast<std::time_t>(floorDiv(now, 1000));
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return std::nullopt;
  tm.tm_mday += days;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime answers -1 on failure (and for the last second of 1969 in UTC, which no run meets).
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t) * 1000;
}

}  // namespace tarvel::time
