#pragma once
// The first import of a new mailbox: what one poll of the service's connection list means for the
// overlay's phase, progress and stats line, and the fixed steps around it. Time comes in as `now`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/result.hpp"

namespace tarvel::import {

inline constexpr std::int64_t kPollIntervalMs = 3000;
inline constexpr std::int64_t kImportLimitMs = 30LL * 60 * 1000;
// No growth of the count for longer than this ends the run as paused.
inline constexpr std::int64_t kStallLimitMs = 4LL * 60 * 1000;
inline constexpr std::int64_t kDonePauseMs = 420;
inline constexpr std::int64_t kFailedPauseMs = 2800;

enum class Provider { Gmail, Outlook };

// "Gmail" or "Outlook".
std::string_view providerLabel(Provider provider);

// A fixed step of the run around the polling (its phase text and progress value).
struct Step {
  std::string_view name;
  std::string_view phase;
  int progress;
};
// sync, updated, calendar, calendarDone, calendarFailed, cache, done, failed — in run order.
const std::vector<Step>& steps();

// The fields of a service connection the rule reads; counts that are no whole number >= 0 are
// treated as absent.
struct ConnectionProgress {
  bool completed = false;  // initialSyncCompletedAt present and not empty
  std::int64_t done = 0;
  std::optional<std::int64_t> total;  // unknown when absent
};

struct Tracker {
  std::int64_t startedAt = 0;
  std::int64_t lastDone = 0;                 // messages done at the last round
  std::optional<std::int64_t> lastProgressAt;  // last round in which `done` grew
};

struct Round {
  Tracker tracker;
  std::string phase;
  std::int64_t progress = 0;
  std::optional<std::string> stats;
  bool finished = false;  // the service's first import is over (done or paused)
};

// One poll round; `connection` is empty when the service did not list it.
Round importRound(const Tracker& tracker, const std::optional<ConnectionProgress>& connection,
                  Provider provider, std::int64_t now);

// The calendar range read after an Outlook import: local midnight 14 days back to the last
// millisecond of the local day 120 days ahead, as ISO texts in UTC.
struct CalendarWindow {
  std::string start;
  std::string end;
};
Result<CalendarWindow> calendarWindow(std::int64_t now);

// "<n> agenda-items"
std::string calendarStats(std::int64_t items);

}  // namespace tarvel::import
