#pragma once
// Local civil time through the C library (emscripten maps it to the browser's time zone).

#include <cstdint>
#include <optional>

namespace tarvel::time {

// The local day of `now` moved by `days`, at hh:mm:ss (milliseconds 0); nothing when the date
// lies outside the local calendar.
std::optional<std::int64_t> localDayAt(std::int64_t now, int days, int hour, int minute,
                                       int second = 0);

}  // namespace tarvel::time
