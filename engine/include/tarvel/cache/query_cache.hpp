#pragma once
// Which cached service answers go to disk, and whether a stored record may come back.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarvel::cache {

inline constexpr int kRecordVersion = 4;
inline constexpr std::int64_t kMaxAgeMs = 14LL * 24 * 3600 * 1000;
inline constexpr std::size_t kMaxEntries = 500;
inline constexpr std::int64_t kSaveDelayMs = 1000;
inline constexpr const char* kDatabase = "tarvel-cache";
inline constexpr int kDatabaseVersion = 1;
inline constexpr const char* kStore = "rq";
inline constexpr const char* kRecordKey = "queries";

// First elements of the query keys that are kept on disk.
const std::vector<std::string>& persistedKinds();

struct CachedQuery {
  nlohmann::json key;  // a JSON array
  std::string status;  // "success", "error", "pending"
};
// Positions, in cache order, of the successful queries of a persisted kind that is not excluded;
// at most kMaxEntries.
std::vector<std::size_t> selectForDisk(const std::vector<CachedQuery>& queries,
                                       const std::vector<std::string>& excludeKinds);

// A record of this version, with a numeric ts at most kMaxAgeMs before now and a list of entries.
bool restorable(const nlohmann::json& record, double now);

}  // namespace tarvel::cache
