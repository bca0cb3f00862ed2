/*
 * Builds the summary of a thread from its messages, in order of time. The messages are ranked by a
 * canonical form of their times; the oldest supplies the fallback identity and subject, the newest
 * the status, labels, sender and snippet. A summary that already exists keeps its id, folder,
 * subject and user choices, while everything taken from the messages is computed anew.
 */
#include "tarvel/mail/thread_summary.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::mail {
namespace {

// Times from outside arrive in several ISO forms; ordering by their text would misplace them.
std::string sortKey(const std::string& receivedAt) {
  auto canonical = time::canonicalTime(receivedAt);
  return canonical ? std::move(canonical).value() : receivedAt;
}

}  // namespace

Result<Thread> threadSummary(const std::vector<Message>& messages, const Thread* existing) {
  if (messages.empty()) return Error{bridge::kBadArguments, "messages must not be empty"};

  std::vector<std::string> keys;
  keys.reserve(messages.size());
  for (const auto& m : messages) keys.push_back(sortKey(m.receivedAt));
  // Positions are sorted rather than messages, so `keys` stays aligned with the input. The stable
  // sort keeps equal times in input order, which makes the last of them the latest.
  std::vector<std::size_t> order(messages.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  const Message& first = messages[order.front()];
  const Message& last = messages[order.back()];

  Thread t;
  if (existing != nullptr) {
    t.id = existing->id;
    t.accountId = existing->accountId;
    t.folder = existing->folder;
    t.userActionType = existing->userActionType;
    t.aiSummary = existing->aiSummary;
    t.isMuted = existing->isMuted;
  }
  if (t.id.empty()) t.id = first.threadId;
  if (t.accountId.empty()) t.accountId = first.accountId;
  t.subject = existing != nullptr && !existing->subject.empty()
                  ? existing->subject
                  : std::string(text::stripReplyPrefix(first.subject));

  // The keys are views of the addresses in `messages`, which does not change here; views into
  // t.participants would dangle when that vector grows. A repeated address keeps its first place
  // but takes the newer entry, so the latest display name wins.
  std::unordered_map<std::string_view, std::size_t> seen;
  auto addParticipant = [&](const Participant& p) {
    auto [it, inserted] = seen.try_emplace(p.email, t.participants.size());
    if (inserted) {
      t.participants.push_back(p);
    } else {
      t.participants[it->second] = p;
    }
  };
  t.mailIds.reserve(messages.size());
  for (std::size_t i : order) {
    const Message& m = messages[i];
    t.mailIds.push_back(m.id);
    addParticipant(m.from);
    for (const auto& p : m.to) addParticipant(p);
    if (m.attachmentCount > 0) t.hasAttachments = true;
  }

  t.lastActiveAt = keys[order.back()];
  t.latestStatus = last.status;
  t.latestLabels = last.labels;
  t.latestFrom = last.from;
  t.latestSnippet = text::cutUtf16(text::collapseWhitespace(last.bodyText), kSnippetLength);
  return t;
}

}  // namespace tarvel::mail
