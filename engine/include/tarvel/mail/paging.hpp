#pragma once
// Pages of thread lists: merging the pages of several mailboxes, where the next page starts, and
// which messages to fetch again because their first copy lacks content.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::mail {

// One list of several mailboxes' pages: per thread id the copy active last, newest first, at most
// `limit`. Threads are wire records and come back as they are.
std::vector<nlohmann::json> mergePages(const std::vector<nlohmann::json>& pages,
                                       std::int64_t limit);

// The `before` of the next page, from the page as the service answered it (before any thread is
// held back): a full page goes on from its last thread's time, a shorter one ends the list.
std::optional<std::string> nextPageBefore(std::int64_t rawCount,
                                          const std::optional<std::string>& lastActiveAt,
                                          std::int64_t pageSize);

// A message to fetch again: its HTML points at inline parts ("cid:") none of its attachments
// names, or the thread says it has attachments and the message shows none.
struct FetchedMessage {
  std::string bodyHtml;
  std::size_t attachments = 0;
  bool anyContentId = false;
};
bool needsRefetch(const FetchedMessage& m, bool threadHasAttachments);

}  // namespace tarvel::mail
