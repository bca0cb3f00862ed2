/*
 * Describes the mail data that crosses the bridge and converts it to and from the C++ types. The
 * shape functions build on each other, from ids and participants up to whole change events. The
 * decode functions read through a Reader, and the encode functions build JSON. Shapes and code are
 * kept in step by hand: decodeMessage goes with summaryMessageShape, decodeExistingThread with
 * existingSummaryShape and encodeThread with threadSummaryShape, so a field changed in one needs
 * the same change in its partner.
 */
#include "codec.hpp"

namespace tarvel::mail::detail {

using bridge::ArgumentError;
using bridge::Reader;
using nlohmann::json;
namespace b = tarvel::bridge;

b::Shape threadIdShape() { return b::string().branded("ThreadId"); }
b::Shape messageIdShape() { return b::string().branded("MessageId"); }

b::Shape participantShape() {
  return b::object({{"email", b::string()}, b::opt("name", b::string())}).named("Participant");
}

b::Shape aiSummaryShape() {
  return b::object({{"text", b::string()}, {"confidence", b::number()}}).named("AiSummary");
}

// Looser than messageShape: only id, from and receivedAt are required, the same three that
// decodeMessage reads without a fallback. Making one of them optional here would need a default
// there. status takes any string, not just the five of messageStatusShape.
b::Shape summaryMessageShape() {
  return b::object({{"id", messageIdShape()},
                    b::opt("accountId", b::string()),
                    b::opt("threadId", threadIdShape()),
                    {"from", participantShape()},
                    b::opt("to", b::array(participantShape())),
                    b::opt("subject", b::string()),
                    b::opt("bodyText", b::string()),
                    b::opt("attachments", b::array(b::any())),
                    {"receivedAt", b::string()},
                    b::opt("status", b::string()),
                    b::opt("labels", b::array(b::string()))})
      .named("SummaryMessage");
}

// Each field may be absent, so an empty object fits; aiSummary may also be null.
b::Shape existingSummaryShape() {
  return b::object({b::opt("id", threadIdShape()), b::opt("accountId", b::string()),
                    b::opt("subject", b::string()), b::opt("aiSummary", aiSummaryShape().orNull()),
                    b::opt("isMuted", b::boolean()), b::opt("folder", b::string()),
                    b::opt("userActionType", b::string())})
      .named("ExistingSummary");
}

// aiSummary must be present but may be null, unlike latestStatus, latestLabels, folder and
// userActionType, which may be left out altogether.
b::Shape threadSummaryShape() {
  return b::object({{"id", threadIdShape()},
                    {"accountId", b::string()},
                    {"subject", b::string()},
                    {"mailIds", b::array(messageIdShape())},
                    {"participants", b::array(participantShape())},
                    {"lastActiveAt", b::string()},
                    {"aiSummary", aiSummaryShape().orNull()},
                    {"hasAttachments", b::boolean()},
                    {"isMuted", b::boolean()},
                    b::opt("latestStatus", b::string()),
                    b::opt("latestLabels", b::array(b::string())),
                    {"latestFrom", participantShape()},
                    {"latestSnippet", b::string()},
                    b::opt("folder", b::string()),
                    b::opt("userActionType", b::string())})
      .named("ThreadSummary");
}

b::Shape messageStatusShape() {
  return b::listed({"unread", "read", "archived", "trashed", "spam"}).named("MessageStatus");
}

b::Shape attachmentShape() {
  return b::object({{"id", b::string()},
                    {"filename", b::string()},
                    {"mimeType", b::string()},
                    {"sizeBytes", b::number()},
                    b::opt("isInline", b::boolean()),
                    b::opt("contentId", b::string()),
                    b::opt("downloadUrl", b::string()),
                    b::opt("dataUrl", b::string()),
                    b::opt("objectUrl", b::string())})
      .named("Attachment");
}

b::Shape messageShape() {
  // One shape serves to, cc and bcc. All three are required, so a message without such people
  // carries an empty list.
  const b::Shape people = b::array(participantShape());
  return b::object({{"id", messageIdShape()},
                    {"accountId", b::string()},
                    {"threadId", threadIdShape()},
                    {"from", participantShape()},
                    {"to", people},
                    {"cc", people},
                    {"bcc", people},
                    {"subject", b::string()},
                    {"bodyHtml", b::string()},
                    {"bodyText", b::string()},
                    {"attachments", b::array(attachmentShape())},
                    {"receivedAt", b::string()},
                    {"status", messageStatusShape()},
                    {"labels", b::array(b::string())},
                    {"aiSummary", aiSummaryShape().orNull()},
                    {"reminderId", b::string().orNull()},
                    {"readReceipts", b::array(b::any())},
                    {"syncStatus", b::string()},
                    {"messageMeta", b::any()}})
      .named("Message");
}

// The shape does not tie type to a payload: mail, thread and mailId are each optional, so whoever
// handles an event must check that the one it needs is there.
b::Shape changeEventShape() {
  return b::object(
             {{"type", b::listed({"mail-added", "mail-updated", "thread-updated", "mail-removed"})},
              b::opt("mail", messageShape()),
              b::opt("thread", threadSummaryShape()),
              b::opt("mailId", b::string())})
      .named("MailChangeEvent");
}

Participant decodeParticipant(const Reader& r) { return {r.string("email"), r.optString("name")}; }

std::vector<std::string> decodeStrings(const Reader& r, std::string_view field) {
  const json& arr = r.array(field);
  std::vector<std::string> out;
  out.reserve(arr.size());
  for (std::size_t i = 0; i < arr.size(); ++i) {
    if (!arr[i].is_string()) {
      // One wrong element ends the whole decode, and the error names its place: the third gets [2]
      // after the field's path.
      throw ArgumentError(r.pathOf(field) + "[" + std::to_string(i) + "] must be a string");
    }
    out.push_back(arr[i].get<std::string>());
  }
  return out;
}

// Absent optional texts become empty strings, while status keeps the difference between absent and
// empty. Of the attachments only their number is kept.
Message decodeMessage(const Reader& r) {
  Message m;
  m.id = MessageId(r.string("id"));
  m.accountId = r.optString("accountId").value_or("");
  m.threadId = ThreadId(r.optString("threadId").value_or(""));
  m.from = decodeParticipant(r.object("from"));
  const json& to = r.array("to", true);
  m.to.reserve(to.size());
  for (std::size_t i = 0; i < to.size(); ++i) {
    m.to.push_back(decodeParticipant(r.element("to", to, i).requireObject()));
  }
  m.subject = r.optString("subject").value_or("");
  m.bodyText = r.optString("bodyText").value_or("");
  m.attachmentCount = r.array("attachments", true).size();
  m.receivedAt = r.string("receivedAt");
  m.status = r.optString("status");
  // decodeStrings asks for its array without the true that to and attachments pass, so absent
  // labels are stepped around here and m.labels is left unassigned.
  if (r.has("labels")) m.labels = decodeStrings(r, "labels");
  return m;
}

// Fills only the fields an existing summary can carry; participants, mail ids and the latest
// fields keep their defaults.
Thread decodeExistingThread(const Reader& r) {
  Thread t;
  t.id = ThreadId(r.optString("id").value_or(""));
  t.accountId = r.optString("accountId").value_or("");
  t.subject = r.optString("subject").value_or("");
  if (r.has("aiSummary")) t.aiSummary = r.object("aiSummary").value();
  t.isMuted = r.optBoolean("isMuted").value_or(false);
  t.folder = r.optString("folder");
  t.userActionType = r.optString("userActionType");
  return t;
}

json encodeParticipant(const Participant& p) {
  json out = {{"email", p.email}};
  // An absent name is left out and not written as null, since participantShape declares name
  // optional but not orNull.
  if (p.name) out["name"] = *p.name;
  return out;
}

json encodeThread(const Thread& t) {
  json participants = json::array();
  for (const auto& p : t.participants) participants.push_back(encodeParticipant(p));
  json mailIds = json::array();
  for (const auto& id : t.mailIds) mailIds.push_back(id.str());
  // These eleven fields are the required ones of threadSummaryShape, so they are written even when
  // empty. The two arrays are moved in and must not be used afterwards.
  json out = {
      {"id", t.id.str()},
      {"accountId", t.accountId},
      {"subject", t.subject},
      {"mailIds", std::move(mailIds)},
      {"participants", std::move(participants)},
      {"lastActiveAt", t.lastActiveAt},
      {"aiSummary", t.aiSummary},
      {"hasAttachments", t.hasAttachments},
      {"isMuted", t.isMuted},
      {"latestFrom", encodeParticipant(t.latestFrom)},
      {"latestSnippet", t.latestSnippet},
  };
  // From here on a key appears only when its value is set, which lets the receiver tell unset from
  // empty.
  if (t.latestStatus) out["latestStatus"] = *t.latestStatus;
  if (t.latestLabels) out["latestLabels"] = *t.latestLabels;
  if (t.folder) out["folder"] = *t.folder;
  if (t.userActionType) out["userActionType"] = *t.userActionType;
  return out;
}

}  // namespace tarvel::mail::detail
