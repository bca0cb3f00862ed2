#pragma once
// Time zones as a feed describes them in VTIMEZONE blocks, plus UTC and floating (local) time.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "civil.hpp"
#include "recurrence.hpp"
#include "tarvel/files/ics.hpp"

namespace tarvel::calendar::detail {

// One STANDARD or DAYLIGHT block: from its onsets on, local time is UTC + offsetTo.
struct Observance {
  Civil start;  // local time, in the offset before the change
  int offsetFrom = 0, offsetTo = 0;  // seconds east of UTC
  std::optional<Rule> rule;
  std::vector<Civil> extra;  // RDATE onsets
};

class Zone {
 public:
  enum class Kind { Utc, Floating, Described };
  explicit Zone(Kind kind = Kind::Floating) : kind_(kind) {}
  explicit Zone(std::vector<Observance> observances);

  // The UTC instant of a wall-clock time in this zone; nothing when the C library cannot place a
  // floating time.
  [[nodiscard]] std::optional<std::int64_t> toUtcMs(const Civil& local) const;

 private:
  [[nodiscard]] int offsetAtUtc(std::int64_t utcMs) const;
  Kind kind_;
  std::vector<Observance> observances_;
};

// The zones of a calendar, by TZID; a TZID it does not describe is floating unless its name says
// UTC.
class Zones {
 public:
  void add(const files::IcsComponent& vtimezone);
  [[nodiscard]] const Zone& find(const std::string* tzid) const;

 private:
  std::map<std::string, Zone> zones_;
};

}  // namespace tarvel::calendar::detail
