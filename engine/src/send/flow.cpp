/*
 * Holds the decisions and texts around sending: the question before a large reply, the plan for
 * sending later, the notice after a failure, and the drafts kept meanwhile. The functions work on
 * their arguments alone; the current time and the saving time come from the caller. Both draft
 * builders start from `draftBase` and add the recipients, subject, body and attachments
 * themselves.
 */
#include "tarvel/send/flow.hpp"

#include "tarvel/compose/recipients.hpp"
#include "tarvel/drafts/drafts.hpp"
#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::send {
namespace {

using nlohmann::json;

bool english(Language l) { return l == Language::English; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

json draftBase(const std::string& id, const std::string& accountId,
               const std::optional<std::string>& inReplyTo, const std::string& savedAt) {
  // The keys that differ per draft are absent here, so a new caller must set them. A draft that
  // answers no mail gets an explicit null, not a missing key.
  return {{"id", id},
          {"accountId", accountId},
          {"inReplyToMailId", inReplyTo ? json(*inReplyTo) : json(nullptr)},
          {"bcc", json::array()},
          {"source", "user"},
          {"aiMetadata", nullptr},
          {"scheduledAt", nullptr},
          {"lastSavedAt", savedAt},
          {"status", "editing"}};
}

json people(const std::vector<std::string>& emails) {
  json out = json::array();
  // The double braces make an object with one key; the inner pair alone would not give the
  // {"email": ...} form.
  for (const auto& e : emails) out.push_back({{"email", e}});
  return out;
}

}  // namespace

std::optional<std::string> replyAllWarning(std::size_t to, std::size_t cc, bool enabled,
                                           Language language) {
  const std::size_t n = to + cc;
  // To and cc count together, and a total equal to the threshold still passes without a question.
  if (!enabled || n <= kReplyAllThreshold) return std::nullopt;
  const auto count = [](std::size_t v) { return std::to_string(v); };
  if (english(language)) {
    return "You are sending to " + count(n) + " recipients (" + count(to) + " to + " + count(cc) +
           " cc).\n\nAre you sure you want to reply to everyone?";
  }
  return "Je verstuurt naar " + count(n) + " ontvangers (" + count(to) + " aan + " + count(cc) +
         " cc).\n\nWeet je zeker dat je naar iedereen wilt antwoorden?";
}

LaterPlan planLater(std::int64_t now, std::int64_t sendAt) {
  const std::int64_t ahead = sendAt - now;
  // A moment in the past, or at most one second ahead, gives the default plan, so a time that
  // slips by while the user confirms is not refused.
  if (ahead <= 1000) return {};
  if (ahead > kLaterLimitMs) return {LaterPlan::Kind::Refused, 0, 0};
  // The notice never lasts longer than the wait itself. A wait exactly equal to the limit is still
  // accepted.
  return {LaterPlan::Kind::Later, ahead, std::min(ahead, kLaterNoticeMaxMs)};
}

std::string failureNotice(std::string_view error, bool draftSaved, Language language) {
  const std::string_view message = text::trim(error).empty() ? std::string_view("Verzenden mislukt") : error;
  std::string head;
  // Throttling is tested first and its message is passed on whole, without a prefix and without
  // the cut at 200 units that other errors get.
  if (contains(message, "Microsoft beperkt") || contains(message, "ApplicationThrottled") ||
      contains(message, "(429)")) {
    head = std::string(message);
  } else if (message == "Failed to fetch" || contains(message, "NetworkError") ||
             contains(message, "Load failed")) {
    head = english(language) ? "Connection lost (often with large attachments)"
                             : "Verbinding verbroken (vaak bij grote bijlagen)";
    if (draftSaved) head += english(language) ? " — draft kept" : " — concept bewaard";
  } else {
    head = (english(language) ? "Sending failed: " : "Verzenden mislukt: ") +
           text::cutUtf16(message, 200);
  }
  // The ending depends on whether the draft was saved, whatever the cause of the failure was.
  if (draftSaved) {
    return head + (english(language) ? " The draft is in Drafts — nothing lost."
                                     : " Concept staat in Concepten — niets verloren.");
  }
  // The save failed too: the mail is only in memory, so say what keeps it.
  return head + (english(language)
                     ? " The draft could not be saved — choose Try again before closing Tarvel."
                     : " Het concept kon niet worden bewaard — kies Probeer opnieuw voordat je "
                       "Tarvel sluit.");
}

json keptDraft(const KeptDraft& d) {
  json out = draftBase(d.id, d.accountId, d.inReplyToMailId, d.savedAt);
  // Trimmed before the HTML is made, so both forms hold the same text and a body of blanks leaves
  // both empty.
  const std::string body(text::trim(d.bodyText));
  std::string html;
  if (!body.empty()) {
    // Escaped: the typed text is text, and "a < b" must survive as such.
    html = "<p>";
    // Escaping comes first, so the added "<br>" tags stay tags: "a < b\nc" becomes "<p>a &lt;
    // b<br>c</p>". Dropping "\r" keeps a Windows line end from leaving a stray character.
    for (char c : text::escapeHtml(body)) {
      if (c == '\n') html += "<br>";
      else if (c != '\r') html.push_back(c);
    }
    html += "</p>";
  }
  out["to"] = d.to;
  out["cc"] = d.cc;
  out["subject"] = d.subject;
  out["bodyText"] = body;
  out["bodyHtml"] = html;
  out["attachments"] = d.attachments;
  // Both values replace those from `draftBase` and belong together: a draft with a time must not
  // remain "editing".
  if (d.scheduledAt) {
    out["scheduledAt"] = *d.scheduledAt;
    out["status"] = "scheduled";
  }
  return out;
}

std::optional<json> modalDraft(const ModalDraft& d) {
  // Blanks count as nothing written, but a single attachment is enough to keep the draft.
  const bool empty = text::trim(d.toText).empty() && text::trim(d.ccText).empty() &&
                     text::trim(d.subject).empty() && text::trim(d.body).empty() &&
                     d.attachments.empty();
  if (empty) return std::nullopt;
  json out = draftBase(d.id, d.accountId, d.inReplyToMailId, d.savedAt);
  out["to"] = people(compose::parseRecipients(d.toText));
  out["cc"] = people(compose::parseRecipients(d.ccText));
  const std::string subject(text::trim(d.subject));
  out["subject"] = subject.empty() ? std::string(drafts::kNoSubject) : subject;
  // The body is stored as typed, blanks included, and the HTML stays empty; `keptDraft` trims the
  // text and fills in both.
  out["bodyText"] = d.body;
  out["bodyHtml"] = "";
  out["attachments"] = d.attachments;
  return out;
}

}  // namespace tarvel::send
