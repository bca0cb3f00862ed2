/*
 * Merges pages of threads into one list and decides whether older pages or a message must be
 * fetched again. mergePages keeps one copy of each thread id, the one with the latest activity,
 * then sorts newest first and cuts to the limit.
 */
#include "tarvel/mail/paging.hpp"

#include <algorithm>
#include <unordered_map>

#include "tarvel/time/iso.hpp"

namespace tarvel::mail {
namespace {

using nlohmann::json;

// Service times come in several ISO forms; compare the instants.
std::string timeKey(const json& thread) {
  auto it = thread.find("lastActiveAt");
  // A missing or non-text time gives an empty key, which sorts last.
  if (it == thread.end() || !it->is_string()) return {};
  const auto& text = it->get_ref<const std::string&>();
  auto canonical = time::canonicalTime(text);
  // A time that cannot be parsed is compared as its own text.
  return canonical ? std::move(canonical).value() : text;
}

}  // namespace

std::vector<json> mergePages(const std::vector<json>& pages, std::int64_t limit) {
  // The pointers refer into `pages`; threads are copied only after sorting and cutting.
  std::vector<std::pair<std::string, const json*>> merged;
  std::unordered_map<std::string, std::size_t> at;
  for (const auto& page : pages) {
    if (!page.is_array()) continue;
    for (const auto& thread : page) {
      const std::string id = thread.value("id", "");
      std::string key = timeKey(thread);
      // merged.size() is the index the new entry will get, so it must be appended right after a
      // successful insert.
      auto [it, inserted] = at.try_emplace(id, merged.size());
      if (inserted) {
        merged.emplace_back(std::move(key), &thread);
      } else if (key > merged[it->second].first) {
        // Replaced in place, so the stored index stays valid. On equal times the copy seen first
        // stays.
        merged[it->second] = {std::move(key), &thread};
      }
    }
  }
  // Stable, so threads with equal times keep the order in which their ids first appeared.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<json> out;
  // A negative limit counts as 0; cast unclamped it would become a huge size.
  const auto n = std::min<std::size_t>(merged.size(),
                                       static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(*merged[i].second);
  return out;
}

std::optional<std::string> nextPageBefore(std::int64_t rawCount,
                                          const std::optional<std::string>& lastActiveAt,
                                          std::int64_t pageSize) {
  // A page shorter than pageSize is the last: 49 rows of 50 end the paging.
  if (rawCount < pageSize || !lastActiveAt) return std::nullopt;
  return lastActiveAt;
}

bool needsRefetch(const FetchedMessage& m, bool threadHasAttachments) {
  const auto& html = m.bodyHtml;
  bool cid = false;
  // Adding 4 on the left keeps bodies shorter than four characters from wrapping the unsigned
  // size.
  for (std::size_t i = 0; i + 4 <= html.size() && !cid; ++i) {
    cid = (html[i] == 'c' || html[i] == 'C') && (html[i + 1] == 'i' || html[i + 1] == 'I') &&
          (html[i + 2] == 'd' || html[i + 2] == 'D') && html[i + 3] == ':';
  }
  if (cid && !m.anyContentId) return true;
  return m.attachments == 0 && threadHasAttachments;
}

}  // namespace tarvel::mail
