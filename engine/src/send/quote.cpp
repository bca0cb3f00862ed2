/*
 * Builds the quoted text placed under an outgoing reply or forward. For a reply, withHistory
 * checks whether some recipient has not been on the thread yet and, if so, appends the earlier
 * messages as plain text. For a forward, forwardIntro reduces the body to what stands around the
 * original, and withForwardedOriginal appends that original to both the text and the HTML. The two
 * paths share header, sender and localDateTime, so marker, sender and date look alike in both.
 * Nothing is remembered between calls, but dates follow the time zone of the process.
 */
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "tarvel/send/quote.hpp"
#include "tarvel/signatures/signature.hpp"
#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::send {
namespace {

struct Labels {
  const char* from;
  const char* date;
  const char* subject;
};
constexpr Labels kDutch{"Van: ", "Datum: ", "Onderwerp: "};
constexpr Labels kEnglish{"From: ", "Date: ", "Subject: "};

std::set<std::string> lowered(const std::vector<std::string>& list) {
  std::set<std::string> out;
  for (const auto& s : list) out.insert(text::toLower(text::trim(s)));
  return out;
}

// An unreadable date counts as 0, the epoch, so such a message sorts before ordinary mail instead
// of failing the whole history.
std::int64_t timeOf(const Earlier& m) {
  auto ms = time::parseIso(m.receivedAt);
  return ms ? ms.value() : 0;
}

// The messages the history quotes, newest first: up to the anchor, the last twelve.
std::vector<const Earlier*> quoted(const HistoryInput& in, const std::set<std::string>& self) {
  std::vector<const Earlier*> sorted;
  for (const auto& m : in.thread) sorted.push_back(&m);
  // The sort is stable, so messages with equal times, including those with unreadable dates, keep
  // their order in the thread.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Earlier* a, const Earlier* b) { return timeOf(*a) < timeOf(*b); });
  std::optional<std::size_t> anchor;
  // The loop does not stop at a hit, so with duplicate ids the latest message becomes the anchor.
  // An id that is not found leaves the anchor empty and the next loop decides.
  for (std::size_t i = 0; in.anchorId && i < sorted.size(); ++i) {
    if (sorted[i]->id == *in.anchorId) anchor = i;
  }
  // Walks back from the newest message to the first one not sent by the user. The decrement sits
  // in the condition, so `i` is already a valid index in the body.
  for (std::size_t i = sorted.size(); !anchor && i-- > 0;) {
    if (!self.count(text::toLower(text::trim(sorted[i]->from.email)))) anchor = i;
  }
  // Without any anchor, as when the user wrote every message, the whole thread counts. With 15
  // messages up to the anchor and a limit of 12, begin is 3; the comparison keeps the unsigned
  // subtraction from wrapping on shorter threads.
  const std::size_t end = anchor ? *anchor + 1 : sorted.size();
  const std::size_t begin = end > kHistoryMessages ? end - kHistoryMessages : 0;
  std::vector<const Earlier*> out(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                                  sorted.begin() + static_cast<std::ptrdiff_t>(end));
  std::reverse(out.begin(), out.end());
  return out;
}

std::string header(const Earlier& m, Language language, const Labels& labels) {
  return std::string(kForwardMarker) + "\n" + labels.from + sender(m.from) + "\n" + labels.date +
         localDateTime(m.receivedAt, language) + "\n" + labels.subject + m.subject + "\n\n";
}

}  // namespace

std::string plainText(const Earlier& m) {
  // HTML is converted only when the plain text is completely empty; text of mere spaces still
  // wins.
  return m.bodyText.empty() && !m.bodyHtml.empty() ? signatures::htmlToText(m.bodyHtml) : m.bodyText;
}

std::string sender(const Person& p) {
  const auto name = text::trim(p.name);
  return name.empty() ? p.email : std::string(name) + " <" + p.email + ">";
}

std::string localDateTime(std::string_view iso, Language language) {
  auto ms = time::parseIso(iso);
  if (!ms) return std::string(iso);
  // Rounds down for times before 1970, where division alone rounds towards zero: -1 ms gives 0 - 1
  // = -1 second, while -1000 ms has no remainder and stays -1.
  std::time_t seconds = static_cast<std::time_t>(ms.value() / 1000 - (ms.value() % 1000 < 0 ? 1 : 0));
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return std::string(iso);
  char buf[48];
  // English pads day and month, Dutch does not: 05/03/2024 against 5-3-2024.
  if (language == Language::English) {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d, %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else {
    std::snprintf(buf, sizeof buf, "%d-%d-%04d, %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  return buf;
}

History withHistory(const HistoryInput& in) {
  History out{in.body, false, false};
  const auto self = lowered(in.self);
  std::set<std::string> known;
  for (const auto& m : in.thread) {
    known.insert(text::toLower(text::trim(m.from.email)));
    for (const auto& list : {m.to, m.cc}) {
      for (const auto& a : list) known.insert(text::toLower(text::trim(a)));
    }
  }
  // The user's own addresses are taken out last, so a recipient that is one of them counts as new
  // even though it occurs in the thread.
  for (const auto& s : self) known.erase(s);
  const bool allKnown = std::all_of(in.recipients.begin(), in.recipients.end(), [&](const auto& r) {
    return known.count(text::toLower(text::trim(r))) > 0;
  });
  // An empty recipient list also ends here, because all_of is true for an empty range.
  if (allKnown) return out;
  // A body that already carries the marker does not get a second history; only the Outlook flag is
  // passed on.
  if (in.body.find(kHistoryMarker) != std::string::npos) {
    out.replaceReplyQuote = in.outlook;
    return out;
  }
  const auto messages = quoted(in, self);
  if (messages.empty()) return out;
  const Labels& labels = in.language == Language::English ? kEnglish : kDutch;
  std::string history = std::string(kHistoryMarker) + "\n\n";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) history += "\n\n";
    history += header(*messages[i], in.language, labels) +
               text::cutUtf16(text::trim(messages[i]->bodyText), kHistoryBodyUnits);
  }
  out.body = text::trim(in.body).empty() ? history : in.body + "\n\n" + history;
  out.added = true;
  out.replaceReplyQuote = in.outlook;
  return out;
}

std::string forwardIntro(std::string_view body, std::string_view originalText) {
  std::string intro = splitAtQuote(body).intro;
  const std::string_view original = text::trim(originalText);
  if (original.empty()) return intro;
  const std::string_view trimmed = text::trim(intro);
  if (trimmed == original) return "";
  // Original at the end: "Zie onder\n\nHallo" with original "Hallo" leaves "Zie onder". One blank
  // line is dropped at most. `rest` is a view into `intro`, hence the copy on return.
  if (trimmed.size() > original.size() && trimmed.substr(trimmed.size() - original.size()) == original) {
    std::string_view rest = trimmed.substr(0, trimmed.size() - original.size());
    if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "\n\n") rest.remove_suffix(2);
    return std::string(rest);
  }
  // The same for a note typed below the original.
  if (trimmed.size() > original.size() && trimmed.substr(0, original.size()) == original) {
    std::string_view rest = trimmed.substr(original.size());
    if (rest.substr(0, 2) == "\n\n") rest.remove_prefix(2);
    return std::string(rest);
  }
  return intro;
}

Bodies withForwardedOriginal(const Bodies& assembled, const Earlier& original, Language language) {
  // The forward's labels stay Dutch in both languages; only the date follows the locale.
  const std::string date = localDateTime(original.receivedAt, language);
  Bodies out;
  out.text = assembled.text + "\n\n" + header(original, language, kDutch) + plainText(original);
  const std::string block =
      "<div style=\"border-top:1px solid #e1e1e1;margin-top:16px;padding-top:8px;color:#777777;"
      "font-size:11pt\">" + text::escapeHtml(kForwardMarker) + "<br><b>Van:</b> " +
      text::escapeHtml(sender(original.from)) + "<br><b>Datum:</b> " + text::escapeHtml(date) +
      "<br><b>Onderwerp:</b> " + text::escapeHtml(original.subject) + "</div>";
  const std::string body =
      original.bodyHtml.empty()
          ? "<div style=\"white-space:pre-wrap\">" + text::escapeHtml(original.bodyText) + "</div>"
          : original.bodyHtml;
  out.inner = assembled.inner + block + "<div class=\"tarvel-forward-original\">" + body + "</div>";
  // The HTML is wrapped around the finished inner part, so `inner` has to be complete first.
  out.html = presentationTable(out.inner, kBodyStyle);
  return out;
}

}  // namespace tarvel::send
