// The sample mailbox a stand-in connection gets: its size, how its first import progresses over
// time, and the appointments of an Outlook calendar.
// Pure functions of their arguments, so the service can work them out whenever it is asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api.hpp"
#include "config.hpp"

namespace tarvel::ls {

// The most history the sync-window choice can ask for.
inline constexpr int kMaxSyncMonths = 36;

struct SyncPlan {
  std::int64_t startedMs = 0;
  std::int64_t durationMs = 0;
  std::int64_t messages = 0;
  SyncFailure failure = SyncFailure::None;
};

struct SyncProgress {
  std::int64_t done = 0;
  std::optional<std::int64_t> total;         // unknown while counting
  std::optional<std::int64_t> completedMs;   // the first import has finished
  std::optional<std::int64_t> lastSyncedMs;  // the last moment anything arrived
};

// The first fifth of the duration counts the messages, the rest imports them at an even pace. A
// stalled import stops for good at three eighths; an unknown total is never found.
SyncProgress progressAt(const SyncPlan& plan, std::int64_t nowMs);

// Where a stalled import of this many messages stops for good.
std::int64_t stallPoint(std::int64_t messages);

// 24 months → 800 messages; 0 ("Schoon") → none.
std::int64_t sampleMessages(int months);
// Three messages to a thread, rounded up.
std::int64_t sampleThreads(std::int64_t messages);

struct CalendarOwner {
  std::string connectionId;
  std::string email;
  std::optional<std::string> displayName;
};

// The sample appointments that overlap [startMs, endMs), sorted by start.
json outlookEvents(const CalendarOwner& owner, std::int64_t startMs, std::int64_t endMs);

}  // namespace tarvel::ls
