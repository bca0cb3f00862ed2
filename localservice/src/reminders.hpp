// The user's reminders as the interface mirrors them: one record per id, kept whole, with the
// time of its last change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api.hpp"
#include "clock.hpp"
#include "database.hpp"

namespace tarvel::ls {

// The Reminder record of a PUT, checked field by field (an ApiError 400 names the field) and
// with its times in the one ISO form. `updatedAt` is set to now when the body has none.
json readReminder(const json& body, const std::string& id, std::int64_t nowMs);

class ReminderStore {
 public:
  explicit ReminderStore(Database& db) : db_(db) {}
  std::vector<json> list(std::int64_t userId);
  void put(std::int64_t userId, const json& reminder);

 private:
  Database& db_;
};

}  // namespace tarvel::ls
