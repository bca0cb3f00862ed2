#pragma once
// The one canonical time form the client writes: "2026-12-15T09:30:00.000Z" (UTC, milliseconds),
// so that comparing the strings compares the times. Pure calendar arithmetic: no time zone, no
// clock.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::time {

inline constexpr const char* kInvalidTime = "invalid_time";

// The largest distance from the epoch a JavaScript Date can hold.
inline constexpr std::int64_t kMaxTimeMs = 8'640'000'000'000'000;

// Date.prototype.toISOString: years 0..9999 with four digits, others as +YYYYYY / -YYYYYY.
Result<std::string> formatIso(std::int64_t ms);

// Accepts the ISO 8601 forms a service may send: with or without fraction (1-9 digits, cut to
// milliseconds), seconds optional, "Z" or an offset (+01:00 or +0100), "t"/"z" in lower case, or a
// date alone (midnight UTC). A date-time without zone is refused rather than guessed.
Result<std::int64_t> parseIso(std::string_view text);

// parseIso followed by formatIso.
Result<std::string> canonicalTime(std::string_view text);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d);
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d);

}  // namespace tarvel::time
