#pragma once
// The sidebar's counts as the list shows them, the label tree with its counts, and the notices
// after a bulk action.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarvel/list/build.hpp"

namespace tarvel::list {

struct InboxCounts {
  std::size_t unread = 0;  // the inbox badge: unread rows of the inbox list as it is shown
  std::size_t vip = 0;     // of those, the ones labelled vip
};
// The rows of the plain inbox (no search) with `in`'s filters, counted.
InboxCounts inboxCounts(const BuildInput& in);

struct LabelNode {
  std::string path;
  std::string name;  // the last segment
  std::size_t depth = 0;
  std::string parent;  // empty for a root
  std::size_t children = 0;
  std::size_t descendants = 0;
  std::size_t count = 0;
};
// Every label and every prefix of one, parents before their children, each with the number of
// `threads` carrying a label at or under its path.
std::vector<LabelNode> labelTree(const std::vector<std::string>& labels,
                                 const std::vector<std::vector<std::string>>& threadLabels);

struct ReminderBadge {
  std::size_t threads = 0;
  std::size_t returned = 0;
  std::size_t pending = 0;
  std::string title;
};
// "Mijn reminders" (waiting false) or "Wacht op reactie" over the known threads in scope.
ReminderBadge reminderBadge(const std::vector<Reminder>& reminders,
                            const std::unordered_set<std::string>& knownInScope, bool waiting);

struct Notice {
  std::string text;
  std::int64_t durationMs = 0;
};
struct BulkResult {
  std::string action;  // "archive", "trash", "spam", "spamNewsletter", "keyTrash"
  std::int64_t ok = 0;
  std::int64_t failed = 0;
  std::int64_t unsubscribed = 0;
  std::int64_t unsubscribeFailed = 0;
};
Notice bulkNotice(const BulkResult& r);

}  // namespace tarvel::list
