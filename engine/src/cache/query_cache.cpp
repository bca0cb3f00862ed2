/*
 * Decides which cached queries go to disk and whether a record read back may still be used. Both
 * functions work only on their arguments and fixed constants, and both turn malformed input down
 * quietly: a bad query is skipped, a bad record is not restorable.
 */
#include "tarvel/cache/query_cache.hpp"

#include <algorithm>
#include <cmath>

namespace tarvel::cache {

const std::vector<std::string>& persistedKinds() {
  static const std::vector<std::string> kinds = {
      "threads", "thread", "thread-mails", "mail", "ai", "auto-label-llm", "day-brief-narrative"};
  return kinds;
}

std::vector<std::size_t> selectForDisk(const std::vector<CachedQuery>& queries,
                                       const std::vector<std::string>& excludeKinds) {
  const auto& kinds = persistedKinds();
  auto listed = [](const std::vector<std::string>& list, const std::string& kind) {
    return std::find(list.begin(), list.end(), kind) != list.end();
  };
  std::vector<std::size_t> picked;
  // The limit counts picked queries, not examined ones, so skipped queries use up no room and the
  // earliest eligible ones win.
  for (std::size_t i = 0; i < queries.size() && picked.size() < kMaxEntries; ++i) {
    const auto& q = queries[i];
    // The order matters: key[0] may be read only once the key is known to be a non-empty array.
    if (q.status != "success" || !q.key.is_array() || q.key.empty() || !q.key[0].is_string()) {
      continue;
    }
    const auto& kind = q.key[0].get_ref<const std::string&>();
    if (listed(kinds, kind) && !listed(excludeKinds, kind)) picked.push_back(i);
  }
  return picked;
}

bool restorable(const nlohmann::json& record, double now) {
  if (!record.is_object()) return false;
  auto version = record.find("version");
  auto ts = record.find("ts");
  auto entries = record.find("entries");
  if (version == record.end() || !version->is_number() ||
      version->get<double>() != kRecordVersion) {
    return false;
  }
  if (ts == record.end() || !ts->is_number() || !std::isfinite(ts->get<double>())) return false;
  if (entries == record.end() || !entries->is_array()) return false;
  // The limit is inclusive: a record exactly kMaxAgeMs old still passes.
  return now - ts->get<double>() <= static_cast<double>(kMaxAgeMs);
}

}  // namespace tarvel::cache
