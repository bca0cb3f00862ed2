/*
 * Runs the demo mailbox: finds and lists threads, sends, marks, moves and labels mail, and keeps
 * the thread summaries in step. The messages are the source; box.threads is derived from them and
 * kept newest first. The changing operations take the box by value, edit its messages, call
 * rebuildThread() for the thread concerned, collect events and move the box into the Change. The
 * edit has to come before the rebuild, which reads the messages again.
 */
#include <algorithm>
#include <unordered_map>

#include "../mail/codec.hpp"
#include "detail.hpp"
#include "tarvel/mail/thread_summary.hpp"
#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::demo {
namespace {

using nlohmann::json;

// Gives the first record with this id, or null. The pointer goes into the vector, so it must not
// be used after the list gains or loses elements.
json* findById(std::vector<json>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const json& r) { return detail::text(r, "id") == id; });
  return it == list.end() ? nullptr : &*it;
}
const json* findById(const std::vector<json>& list, std::string_view id) {
  return findById(const_cast<std::vector<json>&>(list), id);
}

Error notFound(std::string_view kind, std::string_view id) {
  return Error{kNotFound, std::string(kind) + " " + std::string(id) + " bestaat niet"};
}

bool hasLabel(const json& labels, std::string_view label) {
  return labels.is_array() &&
         std::any_of(labels.begin(), labels.end(), [&](const json& l) { return l == label; });
}

// The defaults are the neutral start for the and/or folding in authors(). A thread without
// messages keeps them, so it counts as written by the user alone and stays out of the inbox.
struct Authors {
  bool anyFromUser = false;
  bool allFromUser = true;
};

// Who wrote each thread's messages, by thread id.
std::unordered_map<std::string_view, Authors> authors(const Mailbox& box) {
  // The keys are views into the messages, so the map must not outlive the box or be used after its
  // messages change.
  std::unordered_map<std::string_view, Authors> out;
  for (const auto& m : box.messages) {
    Authors& a = out[detail::text(m, "threadId")];
    const bool mine = detail::fromUser(m);
    a.anyFromUser = a.anyFromUser || mine;
    a.allFromUser = a.allFromUser && mine;
  }
  return out;
}

// Which folders a thread is listed in follows its latest message; a thread only the user wrote
// is sent mail, not inbox mail.
bool inFolder(const json& thread, const Authors& a, std::string_view folder) {
  const std::string_view status = detail::text(thread, "latestStatus");
  const bool draft = hasLabel(thread.value("latestLabels", json::array()), "draft");
  // Folders can overlap: thr-001 holds a customer's request and the user's reply, so anyFromUser
  // is true and allFromUser is false, and it is listed in both the inbox and sent.
  if (folder == "inbox")
    return (status == "unread" || status == "read") && !draft && !a.allFromUser;
  if (folder == "drafts") return draft;
  if (folder == "sent") return !draft && a.anyFromUser;
  if (folder == "archive") return status == "archived";
  if (folder == "trash") return status == "trashed";
  if (folder == "spam") return status == "spam";
  return false;
}

// Returns the base when it is free, else the first unused one of base-2, base-3 and so on.
std::string freeId(const std::vector<json>& list, std::string base) {
  if (findById(list, base) == nullptr) return base;
  // Two sends within one millisecond must not share an id.
  for (int n = 2;; ++n) {
    std::string id = base + "-" + std::to_string(n);
    if (findById(list, id) == nullptr) return id;
  }
}

}  // namespace

std::vector<json> threadsIn(const Mailbox& box, std::string_view folder, std::size_t limit) {
  const auto byThread = authors(box);
  std::vector<json> out;
  for (const auto& t : box.threads) {
    // Stopping here gives the newest matches because box.threads is kept newest first. The test
    // comes before a thread is added, so a limit of 0 returns nothing.
    if (out.size() >= limit) break;
    auto a = byThread.find(detail::text(t, "id"));
    if (inFolder(t, a == byThread.end() ? Authors{} : a->second, folder)) out.push_back(t);
  }
  return out;
}

Result<json> thread(const Mailbox& box, std::string_view id) {
  const json* t = findById(box.threads, id);
  if (t == nullptr) return notFound("Thread", id);
  return *t;
}

Result<json> mail(const Mailbox& box, std::string_view id) {
  const json* m = findById(box.messages, id);
  if (m == nullptr) return notFound("Mail", id);
  return *m;
}

Result<Change> send(Mailbox box, const json& outgoing, std::string_view mode, std::int64_t now) {
  auto receivedAt = time::formatIso(now);
  if (!receivedAt) return receivedAt.error();
  const std::string ms = std::to_string(now);
  std::string threadId;
  // A reply joins the thread of its original. A missing or non-string id, or one that no message
  // has, leaves threadId empty, and the mail then starts a thread of its own.
  if (auto replyTo = outgoing.find("inReplyToMailId");
      replyTo != outgoing.end() && replyTo->is_string()) {
    if (const json* original = findById(box.messages, replyTo->get<std::string>())) {
      threadId = (*original)["threadId"];
    }
  }
  if (threadId.empty()) threadId = freeId(box.threads, "thr-out-" + ms);
  const Body body = withFooter(outgoing.value("bodyHtml", ""), outgoing.value("bodyText", ""));
  json m = detail::message(freeId(box.messages, "m-out-" + ms), threadId, detail::user(),
                           outgoing.value("to", json::array()), outgoing.value("subject", ""),
                           body.html, body.text, receivedAt.value(), "read",
                           json::array({mode == "scheduled" ? "scheduled" : "SENT"}));
  m["cc"] = outgoing.value("cc", json::array());
  m["bcc"] = outgoing.value("bcc", json::array());
  m["attachments"] = outgoing.value("attachments", json::array());
  // A copy goes into the box before the rebuild, which has to find the message there; m itself is
  // kept for the event below.
  box.messages.push_back(m);
  Change change;
  detail::rebuildThread(box, threadId, &change.events);
  // Must stay the last event: the bridge's send() takes the sent message from events.back().
  change.events.push_back({{"type", "mail-added"}, {"mail", std::move(m)}});
  change.state = std::move(box);
  return change;
}

Result<Change> markRead(Mailbox box, std::string_view mailId, bool read) {
  json* m = findById(box.messages, mailId);
  if (m == nullptr) return notFound("Mail", mailId);
  json& status = (*m)["status"];
  // Just these two states swap. An archived, trashed or spam message keeps its status, so marking
  // it can't put it back in the inbox; the events are sent either way.
  if (read && status == "unread") status = "read";
  if (!read && status == "read") status = "unread";
  Change change;
  change.events.push_back({{"type", "mail-updated"}, {"mail", *m}});
  // The list shows the thread's summary, so the read state must reach it too.
  detail::rebuildThread(box, (*m)["threadId"].get<std::string>(), &change.events);
  change.state = std::move(box);
  return change;
}

Result<Change> move(Mailbox box, std::string_view threadId, Move to) {
  if (findById(box.threads, threadId) == nullptr) return notFound("Thread", threadId);
  for (auto& m : box.messages) {
    if (detail::text(m, "threadId") != threadId) continue;
    json& status = m["status"];
    switch (to) {
      case Move::Archive:
        status = "archived";
        break;
      case Move::Trash:
        status = "trashed";
        break;
      case Move::Spam:
        status = "spam";
        break;
      case Move::Restore:
        // Messages that are read or unread stay as they are. The status from before the move isn't
        // recorded, so a message that was unread then comes back as read.
        if (status == "archived" || status == "trashed" || status == "spam") status = "read";
        break;
    }
  }
  Change change;
  detail::rebuildThread(box, threadId, &change.events);
  change.state = std::move(box);
  return change;
}

Result<Change> label(Mailbox box, std::string_view mailId, const std::string& label, bool add) {
  json* m = findById(box.messages, mailId);
  if (m == nullptr) return notFound("Mail", mailId);
  json& labels = (*m)["labels"];
  if (add && !hasLabel(labels, label)) labels.push_back(label);
  // Rebuilds the list without the label, so repeated copies of it all go; the other labels keep
  // their order.
  if (!add) {
    json kept = json::array();
    for (auto& l : labels) {
      if (l != label) kept.push_back(std::move(l));
    }
    labels = std::move(kept);
  }
  Change change;
  change.events.push_back({{"type", "mail-updated"}, {"mail", *m}});
  detail::rebuildThread(box, (*m)["threadId"].get<std::string>(), &change.events);
  change.state = std::move(box);
  return change;
}

namespace detail {

// The view points into the record, so it is valid only while the record lives and the field is
// unchanged.
std::string_view text(const json& record, const char* field) {
  auto it = record.find(field);
  return it != record.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : std::string_view();
}

json user() { return {{"email", userAddress()}, {"name", kUserName}}; }

bool fromUser(const json& message) {
  // The message must hold from.email as a string: operator[] on a const object is undefined for a
  // missing key.
  const auto& email = message["from"]["email"].get_ref<const std::string&>();
  return text::toLower(text::trim(email)) == userAddress();
}

std::string paragraphHtml(std::string_view body) {
  std::string out = "<p>";
  std::string_view rest = body;
  // The text is escaped piece by piece and the break tags are added afterwards, so they stay
  // markup. Two lines give one break, and an empty text gives an empty paragraph.
  for (auto nl = rest.find('\n'); nl != std::string_view::npos; nl = rest.find('\n')) {
    out += text::escapeHtml(rest.substr(0, nl)) + "<br>";
    rest.remove_prefix(nl + 1);
  }
  return out + text::escapeHtml(rest) + "</p>";
}

// Gives a message its full set of fields, with empty or null values where the caller has no say;
// send() fills cc, bcc and attachments afterwards.
json message(std::string id, std::string threadId, json from, json to, std::string subject,
             std::string bodyHtml, std::string bodyText, std::string receivedAt, std::string status,
             json labels) {
  return {{"id", std::move(id)},
          {"accountId", mail::kDemoAccountId},
          {"threadId", std::move(threadId)},
          {"from", std::move(from)},
          {"to", std::move(to)},
          {"cc", json::array()},
          {"bcc", json::array()},
          {"subject", std::move(subject)},
          {"bodyHtml", std::move(bodyHtml)},
          {"bodyText", std::move(bodyText)},
          {"attachments", json::array()},
          {"receivedAt", std::move(receivedAt)},
          {"status", std::move(status)},
          {"labels", std::move(labels)},
          {"aiSummary", nullptr},
          {"reminderId", nullptr},
          {"readReceipts", json::array()},
          {"syncStatus", "synced"},
          {"messageMeta", nullptr}};
}

// Trashed messages are left out while the thread has others: with three messages of which one is
// trashed, the summary covers two. If no message has this thread id, the old summary is removed
// and no event is added.
void rebuildThread(Mailbox& box, std::string_view threadId, json* events) {
  std::vector<mail::Message> kept;
  std::vector<mail::Message> trashed;
  for (const auto& m : box.messages) {
    if (text(m, "threadId") != threadId) continue;
    auto decoded = mail::detail::decodeMessage(bridge::Reader(m));
    (decoded.status == "trashed" ? trashed : kept).push_back(std::move(decoded));
  }
  // A thread trashed as a whole stays, so that the trash lists it and it can be restored.
  if (kept.empty()) kept = std::move(trashed);
  auto old = std::find_if(box.threads.begin(), box.threads.end(),
                          [&](const json& t) { return text(t, "id") == threadId; });
  if (kept.empty()) {
    if (old != box.threads.end()) box.threads.erase(old);
    return;
  }
  std::optional<mail::Thread> existing;
  if (old != box.threads.end()) {
    existing = mail::detail::decodeExistingThread(bridge::Reader(*old));
  }
  json summary = mail::detail::encodeThread(
      mail::threadSummary(kept, existing ? &*existing : nullptr).value());
  // Erased before the new place is looked up, because erasing shifts the later elements and would
  // invalidate that iterator. The old summary was decoded above, while it still existed.
  if (old != box.threads.end()) box.threads.erase(old);
  // Newest first; a rebuilt thread takes its place by its latest time.
  auto at = std::find_if(box.threads.begin(), box.threads.end(), [&](const json& t) {
    // Compares the times as text, which follows time order as long as they share one ISO form. The
    // strict comparison puts a thread after others with the same time.
    return t["lastActiveAt"].get_ref<const std::string&>() <
           summary["lastActiveAt"].get_ref<const std::string&>();
  });
  if (events != nullptr) events->push_back({{"type", "thread-updated"}, {"thread", summary}});
  box.threads.insert(at, std::move(summary));
}

void rebuildAll(Mailbox& box) {
  std::vector<std::string> ids;
  for (const auto& m : box.messages) {
    const auto& id = m["threadId"].get_ref<const std::string&>();
    // Lists an id once, in order of first appearance, so a thread with several messages is rebuilt
    // once: the 36 demo messages lead to 34 rebuilds.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  for (const auto& id : ids) rebuildThread(box, id, nullptr);
}

}  // namespace detail
}  // namespace tarvel::demo
