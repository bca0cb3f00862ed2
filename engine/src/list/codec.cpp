#include "codec.hpp"

#include "../mail/codec.hpp"
#include "tarvel/reading/render.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::list::detail {

namespace b = tarvel::bridge;
namespace md = tarvel::mail::detail;
using nlohmann::json;

namespace {

const std::string* str(const json& o, const char* field) {
  auto it = o.find(field);
  return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::string text(const json& o, const char* field) {
  const std::string* s = str(o, field);
  return s ? *s : std::string();
}

std::optional<std::string> optText(const json& o, const char* field) {
  const std::string* s = str(o, field);
  return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::optional<std::vector<std::string>> strings(const json& o, const char* field) {
  auto it = o.find(field);
  if (it == o.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(it->size());
  for (const auto& v : *it) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

std::optional<std::int64_t> timeOf(const json& o, const char* field) {
  const std::string* s = str(o, field);
  if (s == nullptr) return std::nullopt;
  auto parsed = time::parseIso(*s);
  return parsed ? std::optional<std::int64_t>(parsed.value()) : std::nullopt;
}

mail::Participant participant(const json& p) { return {text(p, "email"), optText(p, "name")}; }

std::vector<mail::Participant> people(const json& o, const char* field) {
  std::vector<mail::Participant> out;
  auto it = o.find(field);
  if (it == o.end() || !it->is_array()) return out;
  for (const auto& p : *it) {
    if (p.is_object()) out.push_back(participant(p));
  }
  return out;
}

std::size_t sizeOf(const json& o, const char* field) {
  auto it = o.find(field);
  return it != o.end() && it->is_array() ? it->size() : 0;
}

// The paperclip counts only files the sender attached: the same inline-looking rule as the
// reading pane, so a signature logo alone shows none.
bool anyRealAttachment(const json& list) {
  if (!list.is_array()) return true;
  for (const auto& a : list) {
    if (!a.is_object()) continue;
    const auto size = a.value("sizeBytes", json(0));
    if (!reading::inlineLooking(text(a, "filename"), text(a, "mimeType"),
                                size.is_number() ? size.get<std::int64_t>() : 0,
                                a.value("isInline", false))) {
      return true;
    }
  }
  return false;
}

}  // namespace

b::Shape listThreadShape() {
  return b::object({{"id", md::threadIdShape()},
                    {"accountId", b::string()},
                    {"lastActiveAt", b::string()},
                    b::opt("latestStatus", b::string()),
                    b::opt("latestLabels", b::array(b::string())),
                    b::opt("hasAttachments", b::boolean()),
                    b::opt("searchSnippet", b::string())})
      .named("ListThread");
}

b::Shape latestStateShape() {
  return b::object({b::opt("status", b::string()), b::opt("labels", b::array(b::string()))})
      .named("ListLatestState");
}

b::Shape rowThreadShape() {
  const b::Shape person = md::participantShape();
  return b::object({{"id", md::threadIdShape()},
                    {"accountId", b::string()},
                    {"subject", b::string()},
                    {"mailIds", b::array(md::messageIdShape())},
                    {"participants", b::array(person)},
                    {"lastActiveAt", b::string()},
                    {"hasAttachments", b::boolean()},
                    b::opt("latestStatus", b::string()),
                    {"latestFrom", person},
                    {"latestSnippet", b::string()},
                    b::opt("userActionType", b::string()),
                    b::opt("searchSnippet", b::string()),
                    b::opt("searchSnippetSource", b::string()),
                    b::opt("searchHitCount", b::number())})
      .named("RowThread");
}

b::Shape rowMessageShape() {
  const b::Shape person = md::participantShape();
  return b::object({b::opt("status", b::string()),
                    {"from", person},
                    b::opt("to", b::array(person)),
                    b::opt("cc", b::array(person)),
                    b::opt("subject", b::string()),
                    b::opt("bodyText", b::string()),
                    b::opt("attachments", b::array(b::any()))})
      .named("RowMessage");
}

b::Shape groupShape() {
  return b::object({{"kind", b::listed({"age", "mailbox"})},
                    {"key", b::string()},
                    {"label", b::string()},
                    {"color", b::string()},
                    {"count", b::integer()}})
      .named("ListGroup");
}

b::Shape rowShape() {
  const b::Shape lane = b::object({{"days", b::integer()},
                                   {"text", b::string()},
                                   {"tone", b::listed({"none", "warn", "urgent"})}});
  const b::Shape preview = b::object({{"kind", b::listed({"reminder", "match", "text"})},
                                      {"text", b::string()},
                                      {"icon", b::string()},
                                      {"tag", b::string()},
                                      {"lane", lane.orNull()}});
  const b::Shape mailbox = b::object({{"email", b::string()}, {"color", b::string()}});
  const b::Shape ranges = b::array(b::array(b::integer()));
  return b::object({{"id", md::threadIdShape()},
                    {"unread", b::boolean()},
                    {"indicator", b::listed({"selected", "reminder", "unread", "none"})},
                    {"name", b::string()},
                    {"label", b::string()},
                    {"mailbox", mailbox.orNull()},
                    {"pinned", b::boolean()},
                    {"locked", b::boolean()},
                    {"count", b::string().orNull()},
                    {"time", b::string()},
                    {"followUps", b::integer()},
                    {"followUpTitle", b::string()},
                    {"action", b::listed({"replied", "forwarded"}).orNull()},
                    {"attachment", b::boolean()},
                    {"subject", b::string()},
                    {"hitCount", b::integer()},
                    {"preview", preview},
                    {"draggable", b::boolean()},
                    {"highlights",
                     b::object({{"name", ranges}, {"subject", ranges}, {"preview", ranges}})}})
      .named("ListRow");
}

b::Shape labelNodeShape() {
  return b::object({{"path", b::string()},
                    {"name", b::string()},
                    {"depth", b::integer()},
                    {"parent", b::string()},
                    {"children", b::integer()},
                    {"descendants", b::integer()},
                    {"count", b::integer()}})
      .named("LabelNode");
}

b::Shape badgeShape() {
  return b::object({{"threads", b::integer()},
                    {"returned", b::integer()},
                    {"pending", b::integer()},
                    {"title", b::string()}})
      .named("ReminderBadge");
}

std::vector<ListThread> decodeThreads(const json& list, const json& latest) {
  std::vector<ListThread> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  const bool withLatest = latest.is_object() && !latest.empty();
  for (const auto& t : list) {
    ListThread lt;
    lt.id = text(t, "id");
    lt.accountId = text(t, "accountId");
    lt.lastActiveAt = text(t, "lastActiveAt");
    lt.status = optText(t, "latestStatus");
    lt.labels = strings(t, "latestLabels");
    auto has = t.find("hasAttachments");
    lt.hasAttachments = has != t.end() && has->is_boolean() && has->get<bool>();
    lt.searchSnippet = optText(t, "searchSnippet");
    if (withLatest) {
      auto m = latest.find(lt.id);
      if (m != latest.end() && m->is_object()) {
        if (auto s = optText(*m, "status")) lt.status = s;
        if (auto l = strings(*m, "labels")) lt.labels = l;
      }
    }
    out.push_back(std::move(lt));
  }
  return out;
}

std::vector<Reminder> decodeReminders(const json& list) {
  std::vector<Reminder> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const auto& r : list) {
    Reminder x;
    x.targetId = text(r, "targetId");
    x.targetType = text(r, "targetType");
    x.state = text(r, "state");
    x.source = text(r, "source");
    x.returnAt = text(r, "returnAt");
    x.returnAtMs = timeOf(r, "returnAt");
    x.createdAtMs = timeOf(r, "createdAt");
    x.reminderText = optText(r, "reminderText");
    x.autoReason = optText(r, "autoReason");
    x.awaitedRecipientEmail = optText(r, "awaitedRecipientEmail");
    auto count = r.find("followUpSentCount");
    if (count != r.end() && count->is_number()) x.followUpSentCount = count->get<std::int64_t>();
    out.push_back(std::move(x));
  }
  return out;
}

std::unordered_set<std::string> decodeIdSet(const json& list) {
  std::unordered_set<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (v.is_string()) out.insert(v.get<std::string>());
  }
  return out;
}

RowInput decodeRow(const json& row) {
  RowInput in;
  const json& t = row.at("thread");
  RowThread& rt = in.thread;
  rt.id = text(t, "id");
  rt.accountId = text(t, "accountId");
  rt.subject = text(t, "subject");
  rt.messageCount = sizeOf(t, "mailIds");
  rt.participants = people(t, "participants");
  rt.latestFrom = participant(t.at("latestFrom"));
  rt.latestSnippet = text(t, "latestSnippet");
  rt.latestStatus = optText(t, "latestStatus");
  rt.lastActiveAt = text(t, "lastActiveAt");
  rt.hasAttachments = t.value("hasAttachments", false);
  rt.userActionType = optText(t, "userActionType");
  rt.searchSnippet = optText(t, "searchSnippet");
  rt.searchSnippetSource = optText(t, "searchSnippetSource");
  auto hits = t.find("searchHitCount");
  if (hits != t.end() && hits->is_number()) rt.searchHitCount = hits->get<std::int64_t>();
  auto m = row.find("latest");
  if (m != row.end() && m->is_object()) {
    LatestMessage lm;
    lm.status = optText(*m, "status");
    lm.from = participant(m->at("from"));
    lm.recipients = people(*m, "to");
    auto cc = people(*m, "cc");
    lm.recipients.insert(lm.recipients.end(), cc.begin(), cc.end());
    lm.subject = text(*m, "subject");
    lm.bodyText = text(*m, "bodyText");
    lm.attachmentCount = sizeOf(*m, "attachments");
    auto real = row.find("realAttachment");
    if (real != row.end() && real->is_boolean()) {
      lm.realAttachment = real->get<bool>();
    } else if (lm.attachmentCount > 0) {
      lm.realAttachment = anyRealAttachment(m->at("attachments"));
    }
    in.latest = std::move(lm);
  }
  in.pinned = row.value("pinned", false);
  in.bulkSelected = row.value("bulkSelected", false);
  return in;
}

namespace {

json ranges(const Row::Ranges& list) {
  json out = json::array();
  for (const auto& [start, end] : list) out.push_back({start, end});
  return out;
}

}  // namespace

json encodeRow(const Row& r) {
  json lane = nullptr;
  if (r.preview.lane) {
    const char* tone = r.preview.lane->tone == Tone::Urgent ? "urgent"
                       : r.preview.lane->tone == Tone::Warn ? "warn"
                                                            : "none";
    lane = {{"days", r.preview.lane->days}, {"text", r.preview.lane->text}, {"tone", tone}};
  }
  json mailbox = nullptr;
  if (r.mailbox) mailbox = {{"email", r.mailbox->email}, {"color", r.mailbox->color}};
  return {{"id", r.id},
          {"unread", r.unread},
          {"indicator", r.indicator},
          {"name", r.name},
          {"label", r.label},
          {"mailbox", std::move(mailbox)},
          {"pinned", r.pinned},
          {"locked", r.locked},
          {"count", r.count ? json(*r.count) : json(nullptr)},
          {"time", r.time},
          {"followUps", r.followUps},
          {"followUpTitle", r.followUpTitle},
          {"action", r.action ? json(*r.action) : json(nullptr)},
          {"attachment", r.attachment},
          {"subject", r.subject},
          {"hitCount", r.hitCount},
          {"preview",
           {{"kind", r.preview.kind},
            {"text", r.preview.text},
            {"icon", r.preview.icon},
            {"tag", r.preview.tag},
            {"lane", std::move(lane)}}},
          {"draggable", r.draggable},
          {"highlights",
           {{"name", ranges(r.nameHighlights)},
            {"subject", ranges(r.subjectHighlights)},
            {"preview", ranges(r.previewHighlights)}}}};
}

json encodeGroup(const Group& g) {
  return {
      {"kind", g.kind}, {"key", g.key}, {"label", g.label}, {"color", g.color}, {"count", g.count}};
}

json encodeLabelNode(const LabelNode& n) {
  return {{"path", n.path},     {"name", n.name},         {"depth", n.depth},
          {"parent", n.parent}, {"children", n.children}, {"descendants", n.descendants},
          {"count", n.count}};
}

json encodeBadge(const ReminderBadge& b) {
  return {
      {"threads", b.threads}, {"returned", b.returned}, {"pending", b.pending}, {"title", b.title}};
}

}  // namespace tarvel::list::detail
