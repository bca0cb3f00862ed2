// The calendar behind "/calendar/events": one calendar per mailbox connection, each event kept
// whole, and a sample month for a connection's first look.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api.hpp"
#include "database.hpp"

namespace tarvel::ls {

// The longest range one listing may ask for.
inline constexpr std::int64_t kMaxCalendarListMs = 400LL * 24 * 3600 * 1000;

// An event record checked field by field: an ApiError 400 INVALID_INPUT names the first wrong
// field (impossible or reversed times, oversize texts, a colour that is no colour). Times come
// back in the one ISO form; `id` and `mailboxConnectionId` are not taken from the body.
json readCalendarEvent(const json& body);

struct StoredEvent {
  std::string connectionId;
  json record;
};

class CalendarStore {
 public:
  explicit CalendarStore(Database& db) : db_(db) {}

  // Gives a connection its sample month around `nowMs` the first time its calendar is used.
  void seedOnce(std::int64_t userId, const std::string& connectionId, std::int64_t nowMs);
  // The events of the user's connection that overlap [startMs, endMs), by start.
  std::vector<json> list(std::int64_t userId, const std::string& connectionId,
                         std::int64_t startMs, std::int64_t endMs);
  // Nothing when the id is unknown or another user's.
  std::optional<StoredEvent> get(std::int64_t userId, const std::string& id);
  json create(std::int64_t userId, const std::string& connectionId, json event);
  std::optional<json> replace(std::int64_t userId, const std::string& id, json event);
  bool remove(std::int64_t userId, const std::string& id);

 private:
  void insert(Database& db, std::int64_t userId, const std::string& connectionId,
              const json& event);
  Database& db_;
};

// The sample month: recurring stand-ups, all-day items, one across midnight and one set in
// another time zone, in local time around `nowMs`.
std::vector<json> sampleCalendarMonth(const std::string& connectionId, const std::string& email,
                                      std::int64_t nowMs);

}  // namespace tarvel::ls
