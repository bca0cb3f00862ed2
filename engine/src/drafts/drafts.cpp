/*
 * Turns the stored drafts text into checked JSON drafts and reshapes those for the views that show
 * them. readStored is the entry: it parses by the storedFields table, weeds out what the views
 * cannot use and sorts. The other functions take one draft at a time and keep no state, so they
 * can be called in any order. stored and listedFor choose drafts, while asThread and asMessage
 * build a thread and its one message whose ids refer to each other. composerAttachments works on a
 * separately stored attachment list, whose entries carry their content as base64.
 */
#include "tarvel/drafts/drafts.hpp"

#include <algorithm>

#include "../bridge/stored.hpp"
#include "tarvel/mail/thread_summary.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::drafts {
namespace {

using bridge::detail::StoredField;
using nlohmann::json;

// Built once, on the first call, and handed out by reference. Apart from id and lastSavedAt, which
// have no default here, each row names the value that goes with a field, so a new draft field
// needs a row with a default that older stored drafts can live with.
const std::vector<StoredField>& storedFields() {
  using K = StoredField::Kind;
  static const std::vector<StoredField> kFields = {
      {"id", K::NonEmptyString, json(), true},
      {"lastSavedAt", K::String, json(), true},
      {"accountId", K::String, ""},
      {"inReplyToMailId", K::StringOrNull, nullptr},
      {"to", K::Array, json::array()},
      {"cc", K::Array, json::array()},
      {"bcc", K::Array, json::array()},
      {"subject", K::String, ""},
      {"bodyHtml", K::String, ""},
      {"bodyText", K::String, ""},
      {"attachments", K::Array, json::array()},
      {"source", K::String, "user"},
      {"aiMetadata", K::Any, nullptr},
      {"scheduledAt", K::StringOrNull, nullptr},
      {"status", K::String, "editing"},
  };
  return kFields;
}

// One bad entry fails the whole list; an empty list passes, so a draft without recipients stays
// usable.
bool participants(const json& list) {
  return std::all_of(list.begin(), list.end(), [](const json& p) {
    return p.is_object() && p.contains("email") && p["email"].is_string();
  });
}

// The object test has to come first, and contains before each lookup: on a const json, operator[]
// throws for a non-object and is undefined for a missing key.
bool attachment(const json& a) {
  auto isString = [&](const char* f) { return a.contains(f) && a[f].is_string(); };
  return a.is_object() && isString("id") && isString("filename") && isString("mimeType") &&
         a.contains("sizeBytes") && a["sizeBytes"].is_number();
}

// Whitespace is collapsed before the cut, so blank lines and indents do not use up the snippet's
// length.
std::string snippet(const json& draft) {
  return text::cutUtf16(text::collapseWhitespace(draft.value("bodyText", "")),
                        mail::kSnippetLength);
}

}  // namespace

Loaded readStored(std::string_view text) {
  auto list = bridge::detail::readStoredList(text, storedFields());
  // Counting goes on from what the parser already dropped. Of five entries with one unparsable and
  // one with a bad recipient, three drafts remain and dropped is 2.
  Loaded out{{}, list.dropped};
  for (auto& d : list.entries) {
    // Recipients are shown and sent: a draft with unreadable ones cannot be used.
    if (participants(d["to"]) && participants(d["cc"]) && participants(d["bcc"])) {
      // An unreadable attachment entry goes; the text of the draft stays.
      json kept = json::array();
      // Attachments left out here do not add to dropped, which counts whole drafts only.
      for (auto& a : d["attachments"]) {
        if (attachment(a)) kept.push_back(std::move(a));
      }
      d["attachments"] = std::move(kept);
      out.drafts.push_back(std::move(d));
    } else {
      ++out.dropped;
    }
  }
  // Compares the timestamps as text, so newest first holds only while they share one format whose
  // text order is time order, such as ISO 8601 in UTC. Equal times keep their stored order.
  // get_ref throws on anything but a string, which is why lastSavedAt is declared as String in the
  // table.
  std::stable_sort(out.drafts.begin(), out.drafts.end(), [](const json& a, const json& b) {
    return a["lastSavedAt"].get_ref<const std::string&>() >
           b["lastSavedAt"].get_ref<const std::string&>();
  });
  return out;
}

// A missing source or status reads as empty and so fails the test.
bool stored(const json& draft) {
  const std::string status = draft.value("status", "");
  return draft.value("source", "") == "user" &&
         (status == "editing" || status == "ready" || status == "scheduled");
}

// Narrower than stored: a ready or scheduled draft is kept in storage but not listed here.
bool listedFor(const json& draft, std::string_view accountId) {
  return draft.value("source", "") == "user" && draft.value("status", "") == "editing" &&
         draft.value("accountId", "") == accountId;
}

json asThread(const json& draft) {
  const std::string id = draft.value("id", "");
  const json to = draft.value("to", json::array());
  // To comes first, then cc, with duplicates kept. Bcc recipients are not among the participants.
  json participantsList = to;
  for (const auto& p : draft.value("cc", json::array())) participantsList.push_back(p);
  std::string subject(text::trim(draft.value("subject", "")));
  if (subject.empty()) subject = kNoSubject;
  // mailIds must hold exactly the id that asMessage gives the same draft, and asMessage's threadId
  // the id built here; change the prefixes in both or the thread loses its message. latestFrom is
  // the first recipient rather than a sender, with an empty address when there is none.
  return {{"id", kThreadPrefix + id},
          {"accountId", draft.value("accountId", "")},
          {"subject", subject},
          {"mailIds", json::array({kMessagePrefix + id})},
          {"participants", std::move(participantsList)},
          {"lastActiveAt", draft.value("lastSavedAt", "")},
          {"aiSummary", nullptr},
          {"hasAttachments", !draft.value("attachments", json::array()).empty()},
          {"isMuted", false},
          {"latestStatus", "read"},
          {"latestLabels", json::array({"draft"})},
          {"latestFrom", to.empty() ? json{{"email", ""}} : to[0]},
          {"latestSnippet", snippet(draft)}};
}

// Unlike asThread, the subject is passed on as typed, untrimmed and without the kNoSubject text.
json asMessage(const json& draft) {
  const std::string id = draft.value("id", "");
  return {{"id", kMessagePrefix + id},
          {"accountId", draft.value("accountId", "")},
          {"threadId", kThreadPrefix + id},
          {"from", {{"email", kPlaceholderFrom}, {"name", "Concept"}}},
          {"to", draft.value("to", json::array())},
          {"cc", draft.value("cc", json::array())},
          {"bcc", draft.value("bcc", json::array())},
          {"subject", draft.value("subject", "")},
          {"bodyHtml", draft.value("bodyHtml", "")},
          {"bodyText", draft.value("bodyText", "")},
          {"attachments", draft.value("attachments", json::array())},
          {"receivedAt", draft.value("lastSavedAt", "")},
          {"status", "read"},
          {"labels", json::array({"draft"})},
          {"aiSummary", nullptr},
          {"reminderId", nullptr},
          {"readReceipts", json::array()},
          {"syncStatus", "synced"},
          {"messageMeta", nullptr}};
}

// Four base64 characters carry three bytes, and each trailing '=' (two at most) stands for one
// byte less. "QUJDRA==" has 8 characters: (24 + 3) / 4 = 6, minus 2 gives 4 bytes. Nothing is
// decoded.
std::int64_t decodedSize(std::string_view base64) {
  std::int64_t padding = 0;
  for (auto it = base64.rbegin(); it != base64.rend() && *it == '=' && padding < 2; ++it) {
    ++padding;
  }
  const auto n = static_cast<std::int64_t>(base64.size());
  return std::max<std::int64_t>(0, (n * 3 + 3) / 4 - padding);
}

json composerAttachments(std::string_view draftId, const json& stored) {
  json out = json::array();
  if (!stored.is_array()) return out;
  // The id uses the position in the stored list, counting skipped entries too. For draft d1 and a
  // list of object, number, object the ids are att-d1-0 and att-d1-2.
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const json& a = stored[i];
    if (!a.is_object()) continue;
    auto text = [&](const char* field) {
      auto it = a.find(field);
      return it != a.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string content = text("contentBase64");
    const std::string mime = text("mimeType");
    // An empty type stays empty in mimeType; only the data URL gets the generic type, since it
    // needs one.
    json att = {{"id", "att-" + std::string(draftId) + "-" + std::to_string(i)},
                {"filename", text("filename")},
                {"mimeType", mime},
                {"sizeBytes", decodedSize(content)},
                {"dataUrl", "data:" + (mime.empty() ? "application/octet-stream" : mime) +
                                ";base64," + content}};
    // These two are copied only when present with the right type, so their absence stays visible
    // to the composer.
    if (a.contains("isInline") && a["isInline"].is_boolean()) att["isInline"] = a["isInline"];
    if (a.contains("contentId") && a["contentId"].is_string()) att["contentId"] = a["contentId"];
    out.push_back(std::move(att));
  }
  return out;
}

}  // namespace tarvel::drafts
