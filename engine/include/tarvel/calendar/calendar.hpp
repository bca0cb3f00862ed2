#pragma once
// The agenda's rules: expanding an iCal feed into the events of a range (recurrence, time zones,
// all-day placement) and laying overlapping events side by side.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::calendar {

// The largest feed that is read at all.
inline constexpr std::size_t kMaxFeedBytes = 16u << 20;
// Occurrences one recurring event gives in one expansion, and all events together.
inline constexpr std::size_t kMaxOccurrencesPerEvent = 2000;
inline constexpr std::size_t kMaxOccurrences = 20000;

struct FeedEvent {
  std::string key;  // stable within the feed: the UID, and for an occurrence its original start
  std::string title, location, description;
  std::int64_t startMs = 0, endMs = 0;  // an all-day event runs from UTC midnight to UTC midnight
  bool allDay = false;
  bool recurring = false;
};

struct Expansion {
  std::vector<FeedEvent> events;  // sorted by start
  bool truncated = false;         // a cap cut the expansion short
};

// The events of the feed that overlap [rangeStart, rangeEnd), with recurring events expanded.
// Times with TZID follow the feed's VTIMEZONE (a zone the feed does not describe is read as local
// time, "UTC"-like names as UTC); times without zone are local. Errors: too_large, not_ics,
// too_many_events.
Result<Expansion> expandFeed(files::ByteView feed, std::int64_t rangeStartMs,
                             std::int64_t rangeEndMs);

struct LaneInput {
  std::string id;
  std::int64_t startMs = 0, endMs = 0;
};
struct Lane {
  std::string id;
  int lane = 0;
  int lanes = 1;
};

// Side-by-side columns for one day's timed events: clusters of transitively overlapping events,
// each event in the lowest lane free at its start, every event of a cluster told the cluster's
// lane count. The answer keeps the input's order.
std::vector<Lane> layoutLanes(const std::vector<LaneInput>& events);

}  // namespace tarvel::calendar
