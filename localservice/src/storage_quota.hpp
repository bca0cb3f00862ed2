// How much the service stores for one user (mail bodies, sent and received files, reminders), and
// the limit on it, so one account cannot fill the disk for everyone.
#pragma once

#include <cstdint>

#include "api.hpp"
#include "database.hpp"

namespace tarvel::ls {

// Bytes stored for the user. Generated sample files take no room and do not count.
std::int64_t storedBytes(Database& db, std::int64_t userId);

// The answer when `adding` bytes would take the user past the quota.
ApiError quotaExceeded(std::int64_t quotaBytes);

}  // namespace tarvel::ls
