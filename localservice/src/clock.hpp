// Wall-clock helpers: milliseconds since the epoch and the one ISO form written to records. The
// service reads time through a Clock so tests can move it by hand instead of sleeping.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::ls {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;
};

// The system's wall clock, shared by everything that is not under test.
const Clock& systemClock();

// A clock that stands still until told to move.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::int64_t startMs) : now_(startMs) {}
  std::int64_t nowMs() const override { return now_.load(); }
  void set(std::int64_t ms) { now_.store(ms); }
  void advance(std::int64_t ms) { now_.fetch_add(ms); }

 private:
  std::atomic<std::int64_t> now_;
};

// "2026-01-31T09:05:00.000Z"
std::string isoTime(std::int64_t ms);
// Reads "2026-01-31T09:05:00Z" with or without fractional seconds; UTC only.
std::optional<std::int64_t> parseIsoTime(std::string_view text);

}  // namespace tarvel::ls
