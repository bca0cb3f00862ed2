/*
 * Converts mail records to JSON and reads participants and threads back, and derives a thread's
 * summary from its messages. summarize() orders the messages by time, takes the subject from the
 * oldest and the status, labels, sender and snippet from the newest. The snippet goes through
 * snippetOf(), which collapses whitespace first and then lets cutUtf16() limit the length, so the
 * limit counts the collapsed text.
 */
#include "mail/records.hpp"

#include <algorithm>
#include <map>

namespace tarvel::ls::mail {

namespace {

json people(const std::vector<Participant>& list) {
  json out = json::array();
  for (const auto& p : list) out.push_back(toJson(p));
  return out;
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t sequenceLength(unsigned char lead) {
  // Continuation bytes (0x80 to 0xbf) and leads from 0xf8 up fall through to a length of 1, so a
  // scan over malformed text still advances.
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// Removes one prefix in any letter case with the blanks after it: "RE:  Re: Offerte" becomes "Re:
// Offerte".
std::string withoutReplyPrefix(const std::string& subject) {
  if (subject.size() >= 3 && (subject[0] == 'R' || subject[0] == 'r') &&
      (subject[1] == 'E' || subject[1] == 'e') && subject[2] == ':') {
    size_t i = 3;
    while (i < subject.size() && isBlank(static_cast<unsigned char>(subject[i]))) ++i;
    return subject.substr(i);
  }
  return subject;
}

}  // namespace

json toJson(const Participant& p) {
  json out = {{"email", p.email}};
  if (p.name) out["name"] = *p.name;
  return out;
}

json toJson(const Attachment& a) {
  json out = {{"id", a.id},
              {"filename", a.filename},
              {"mimeType", a.mimeType},
              {"sizeBytes", a.sizeBytes},
              {"isInline", a.isInline}};
  if (a.contentId) out["contentId"] = *a.contentId;
  return out;
}

// The summary, reminder, receipt and sync keys carry fixed values, since Message has no fields for
// them; they are written so the object has the same keys for each message.
json toJson(const Message& m) {
  json attachments = json::array();
  for (const auto& a : m.attachments) attachments.push_back(toJson(a));
  return {{"id", m.id},
          {"accountId", m.accountId},
          {"threadId", m.threadId},
          {"from", toJson(m.from)},
          {"to", people(m.to)},
          {"cc", people(m.cc)},
          {"bcc", people(m.bcc)},
          {"subject", m.subject},
          {"bodyHtml", m.bodyHtml},
          {"bodyText", m.bodyText},
          {"attachments", attachments},
          {"receivedAt", m.receivedAt},
          {"status", m.status},
          {"labels", m.labels},
          {"aiSummary", nullptr},
          {"reminderId", nullptr},
          {"readReceipts", json::array()},
          {"syncStatus", "synced"},
          {"messageMeta", m.messageMeta.is_null() ? json(nullptr) : m.messageMeta}};
}

json toJson(const Thread& t) {
  json out = {{"id", t.id},
              {"accountId", t.accountId},
              {"subject", t.subject},
              {"mailIds", t.mailIds},
              {"participants", people(t.participants)},
              {"lastActiveAt", t.lastActiveAt},
              {"aiSummary", nullptr},
              {"hasAttachments", t.hasAttachments},
              {"isMuted", t.isMuted},
              {"latestStatus", t.latestStatus},
              {"latestLabels", t.latestLabels},
              {"latestFrom", toJson(t.latestFrom)},
              {"latestSnippet", t.latestSnippet}};
  // Unset optionals leave their key out instead of writing null; threadFrom() tests for the
  // presence of userActionType and relies on this.
  if (t.folder) out["folder"] = *t.folder;
  if (t.userActionType) out["userActionType"] = *t.userActionType;
  return out;
}

// Lenient on purpose of reading: a missing email becomes an empty string, and a name that is null
// or not a string counts as absent.
Participant participantFrom(const json& j) {
  Participant p{j.value("email", std::string())};
  if (j.contains("name") && j["name"].is_string()) p.name = j["name"].get<std::string>();
  return p;
}

// Reads what toJson(const Thread&) writes, apart from folder, which stays unset. The at() calls
// throw when a required key is missing, so a partial record is not returned.
Thread threadFrom(const json& j) {
  Thread t;
  t.id = j.at("id").get<std::string>();
  t.accountId = j.at("accountId").get<std::string>();
  t.subject = j.at("subject").get<std::string>();
  t.mailIds = j.at("mailIds").get<std::vector<std::string>>();
  for (const auto& p : j.at("participants")) t.participants.push_back(participantFrom(p));
  t.lastActiveAt = j.at("lastActiveAt").get<std::string>();
  t.hasAttachments = j.at("hasAttachments").get<bool>();
  t.isMuted = j.at("isMuted").get<bool>();
  t.latestStatus = j.at("latestStatus").get<std::string>();
  t.latestLabels = j.at("latestLabels").get<std::vector<std::string>>();
  t.latestFrom = participantFrom(j.at("latestFrom"));
  t.latestSnippet = j.at("latestSnippet").get<std::string>();
  if (j.contains("userActionType")) t.userActionType = j["userActionType"].get<std::string>();
  return t;
}

Thread summarize(std::string id, std::string accountId, std::vector<const Message*> messages) {
  // Comparing the times as text works only while they share one ISO form. Being stable, the sort
  // keeps the caller's order for equal times, which then decides which message counts as latest.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message* a, const Message* b) { return a->receivedAt < b->receivedAt; });
  Thread t;
  t.id = std::move(id);
  t.accountId = std::move(accountId);
  // Without messages only the two ids are set; front() and back() below need at least one.
  if (messages.empty()) return t;
  t.subject = withoutReplyPrefix(messages.front()->subject);
  // Maps an email, compared exactly, to its index in participants. If A writes to B and B answers
  // under a new display name, the order stays A, B and B's record is replaced. Only from and to
  // feed it; cc and bcc do not.
  std::map<std::string, size_t> seen;
  auto addPerson = [&](const Participant& p) {
    auto [it, fresh] = seen.emplace(p.email, t.participants.size());
    if (fresh) {
      t.participants.push_back(p);
    } else {
      t.participants[it->second] = p;  // the last occurrence's record, at the first place
    }
  };
  for (const Message* m : messages) {
    t.mailIds.push_back(m->id);
    addPerson(m->from);
    for (const auto& p : m->to) addPerson(p);
    if (!m->attachments.empty()) t.hasAttachments = true;
  }
  const Message& last = *messages.back();
  t.lastActiveAt = last.receivedAt;
  t.latestStatus = last.status;
  t.latestLabels = last.labels;
  t.latestFrom = last.from;
  t.latestSnippet = snippetOf(last.bodyText);
  return t;
}

std::string cutUtf16(std::string_view text, size_t units) {
  size_t used = 0, i = 0;
  while (i < text.size()) {
    // A sequence cut off at the end of the text is shortened to the bytes that remain, so i cannot
    // pass the end.
    size_t len = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
    // Four-byte sequences lie above U+FFFF and take a surrogate pair in UTF-16. With 2 units, "a"
    // followed by an emoji needs 1 + 2 = 3, so only "a" is kept.
    size_t cost = len == 4 ? 2 : 1;
    if (used + cost > units) break;
    used += cost;
    i += len;
  }
  return std::string(text.substr(0, i));
}

std::string snippetOf(std::string_view text) {
  std::string collapsed;
  bool blank = false;
  for (char c : text) {
    if (isBlank(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    // The space is written only when a later visible character arrives, which drops blanks at both
    // ends: "  a \n b " becomes "a b".
    if (blank && !collapsed.empty()) collapsed.push_back(' ');
    blank = false;
    collapsed.push_back(c);
  }
  return cutUtf16(collapsed, 200);
}

}  // namespace tarvel::ls::mail
