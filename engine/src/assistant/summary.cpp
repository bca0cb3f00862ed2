// Thread summaries: the service prompt, the offline summary and the post-processing both share.
#include "scan.hpp"
#include "tarvel/assistant/offline.hpp"
#include "tarvel/assistant/polish.hpp"
#include "tarvel/assistant/prepare.hpp"
#include "tarvel/assistant/prompts.hpp"
#include "tarvel/assistant/reading.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

// UTF-8 bytes of the one-character ellipsis: three bytes, but a single UTF-16 unit in the length
// limits used below.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kImageHosts[] = {"googleusercontent", "ggpht", "gstatic"};

// Tests for a mail header label at the start of the line, with blanks allowed before its colon.
// "Van : Anna" counts; "To do: call" does not, because "do" stands where the colon should be.
bool isHeaderLine(std::string_view line) {
  const auto t = text::trim(line);
  for (auto w : {"from", "van", "sent", "to", "aan", "subject", "onderwerp"}) {
    std::size_t e = matchPhrase(t, 0, w);
    if (e == npos) continue;
    while (e < t.size() && isBlank(t[e])) ++e;
    if (e < t.size() && t[e] == ':') return true;
  }
  return false;
}

// Compares a lowercased copy, so "[EmailAddress]" is found too. summaryBullets rejects the whole
// input on a hit, not just the piece that holds it.
bool hasPlaceholder(std::string_view s) {
  const std::string lower = lowerAsciiCopy(s);
  for (auto p :
       {"[mobilephone]", "[emailaddress]", "[website]", "[address]", "[x]", "[company]", "[title]"})
    if (contains(lower, p)) return true;
  return false;
}

// Filters single bullets in summaryBullets after that method has checked the input as a whole.
// This is where a lone header line is dropped, since the earlier check only refuses two or more.
bool isDirty(std::string_view piece) {
  const std::string lower = lowerAsciiCopy(piece);
  if (hasUrl(piece) || contains(lower, "[cid:") || isHeaderLine(piece)) return true;
  for (auto h : kImageHosts)
    if (contains(lower, h)) return true;
  return false;
}

// Splits at newlines and at ".", "!" or "?" when white space or the end of the text follows, so
// "Pay 3.50 now. Thanks" gives "Pay 3.50 now." and "Thanks". A piece is kept only when it is
// longer than minLength in UTF-16 units; 0 therefore still drops empty pieces.
std::vector<std::string> sentences(std::string_view s, std::size_t minLength) {
  std::vector<std::string> out;
  std::size_t start = 0;
  auto push = [&](std::size_t end) {
    auto p = trimCopy(s.substr(start, end - start));
    if (text::utf16Length(p) > minLength) out.push_back(std::move(p));
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool end = s[i] == '\n' || ((s[i] == '.' || s[i] == '!' || s[i] == '?') &&
                                      (i + 1 == s.size() || isSpaceByte(s[i + 1])));
    if (!end) continue;
    // An end mark stays with its sentence, while a newline is left out.
    push(i + (s[i] == '\n' ? 0 : 1));
    start = i + 1;
  }
  // The tail has no end mark to trigger a push, so it is added here.
  if (start < s.size()) push(s.size());
  return out;
}

// Reduces a cancellation subject to the bare title. "Geannuleerde afspraak: Anna — Budget op 3
// mei" first loses its prefix, then everything up to the dash and from " op " on, which leaves
// "Budget".
std::string cutTitle(std::string_view subject) {
  std::string s = trimCopy(subject);
  for (auto prefix :
       {"geannuleerde afspraak:", "geannuleerde vergadering:", "geannuleerde uitnodiging:"}) {
    if (lowerAsciiCopy(s).rfind(prefix, 0) == 0) {
      // The prefix was matched in the lowercased copy but is cut from the original by its byte
      // length, so the title keeps its capitals.
      s = trimCopy(std::string_view(s).substr(std::string_view(prefix).size()));
      break;
    }
  }
  // "Organiser — Title op …": the title sits between the dash and " op ".
  for (auto dash : {" \xE2\x80\x94 ", " \xE2\x80\x93 ", " - "}) {
    const std::size_t d = s.find(dash);
    // The search starts at the dash, so an " op " in the part before it cannot end the title.
    // Without a dash the result is not used in this loop.
    const std::size_t op = s.find(" op ", d == npos ? 0 : d);
    if (d != npos && op != npos) {
      const std::size_t from = d + std::string_view(dash).size();
      s = trimCopy(std::string_view(s).substr(from, op - from));
      return text::cutUtf16(s, 80);
    }
  }
  // Reached when no dash is followed by " op ". The text before the first " op " is the title, or
  // the whole subject if there is none.
  const std::size_t op = s.find(" op ");
  if (op != npos) s = trimCopy(std::string_view(s).substr(0, op));
  return text::cutUtf16(s, 80);
}

// The organiser's own sentence in a cancellation, when there is one.
std::string personalNote(const Mail& mail) {
  std::string t = assistantMailText(mail, 600);
  // Used only for matching. The lead's length found here is applied to t, so both strings must
  // keep the same byte offsets.
  const std::string lower = lowerAsciiCopy(t);
  for (auto lead :
       {"deze afspraak is geannuleerd", "deze vergadering is geannuleerd",
        "deze uitnodiging is geannuleerd", "this event has been cancelled",
        "this appointment has been cancelled", "this meeting has been cancelled",
        "this event cancelled", "this appointment cancelled", "this meeting cancelled"}) {
    // A lead counts only at the very start of the text, and at most one is removed.
    if (lower.rfind(lead, 0) == 0) {
      std::size_t e = std::string_view(lead).size();
      while (e < t.size() && (std::string_view(".!? \t\n").find(t[e]) != npos)) ++e;
      t = t.substr(e);
      break;
    }
  }
  t = trimCopy(t);
  // What remains after the standard lead is too short to be a note; the empty result makes
  // cancellationText leave the line out.
  if (text::utf16Length(t) < 12) return {};
  for (const auto& s : sentences(t, 0)) {
    const std::size_t len = text::utf16Length(s);
    // Only sentences of 12 to 220 UTF-16 units qualify, and the first one that also passes the
    // label test below is returned.
    if (len < 12 || len > 220) continue;
    const std::string l = lowerAsciiCopy(s);
    // Skips invitation details such as "Wanneer: ..." or "Organizer: ...", which are not the
    // organiser's own words.
    if (startsWithAnyWord(
            l, {"wanneer", "when", "organisator", "organizer", "deelnemer", "gasten", "guests"}) ||
        l.rfind("van:", 0) == 0 || l.rfind("from:", 0) == 0)
      continue;
    return s;
  }
  return {};
}

// Builds the summary from the subject, the meeting time and the mail text alone. Every locale
// other than "en" gets Dutch. The result has two lines, or three when personalNote finds a
// sentence.
std::string cancellationText(const Mail& last, std::string_view locale) {
  const bool en = locale == "en";
  const std::string title = cutTitle(last.subject);
  const std::string& when = last.meetingWhen;
  std::string out;
  if (en)
    out = when.empty() ? "Appointment \"" + title + "\" was cancelled."
                       : "Appointment \"" + title + "\" on " + when + " was cancelled.";
  else
    out = when.empty() ? "Afspraak \"" + title + "\" is geannuleerd."
                       : "Afspraak \"" + title + "\" op " + when + " is geannuleerd.";
  out += en ? "\nNo reply needed unless you want to reschedule."
            : "\nGeen reactie nodig, tenzij je een nieuwe datum wilt afspreken.";
  const std::string note = personalNote(last);
  if (!note.empty()) out += "\n" + note;
  return out;
}

// Last resort when no bullets could be made from the summary text. It tries a sentence from the
// last mail, then a line about its subject, so the caller gets some text even for an empty thread.
std::string fallbackLine(const std::vector<Mail>& messages, std::string_view locale) {
  const bool en = locale == "en";
  if (messages.empty())
    return en ? "No messages in this thread." : "Geen berichten in deze thread.";
  const Mail& last = messages.back();
  std::string name = firstName(last);
  if (name.empty()) name = "Afzender";
  const auto all = sentences(text::collapseWhitespace(assistantMailText(last, 1500)), 0);
  std::string chosen;
  for (const auto& s : all) {
    // Accepts 13 to 199 UTF-16 units, which passes over greetings such as "Hi Tom," and run-on
    // text.
    const std::size_t len = text::utf16Length(s);
    if (len < 13 || len > 199) continue;
    if (startsWithAnyWord(lowerAsciiCopy(s), {"wanneer", "organisator", "gasten", "guests"}))
      continue;
    chosen = s;
    break;
  }
  // If no sentence qualifies, the first one is used whatever its length or opening word.
  if (chosen.empty() && !all.empty()) chosen = all.front();
  if (!chosen.empty()) {
    // The sentence goes through the same cleaning as a real summary. A link in it, for example,
    // yields no bullets and leads to the subject line below.
    const auto bullets = summaryBullets(name + ": " + chosen);
    if (!bullets.empty()) return bullets.front();
  }
  return en ? name + " wrote about \"" + last.subject + "\"."
            : name + " schreef over \"" + last.subject + "\".";
}

// The excerpt without its "[n] sender (time)" heads and separators, led by the last sender's
// name, so that the summariser reads mail text and names who wrote last.
std::string summariserInput(const std::vector<Mail>& messages) {
  // Needs at least one message, because back() is read below; offlineSummary checks for an empty
  // thread before calling.
  std::string body;
  const std::string excerpt = threadExcerpt(messages);
  for (auto line : splitLines(excerpt)) {
    const auto t = text::trim(line);
    // Drops lines such as "[2] Anna (10:05)". The size test comes first so that t[0] and back()
    // are never read from an empty line.
    if (t == "---" || (t.size() > 3 && t[0] == '[' && t.find("] ") != npos && t.back() == ')'))
      continue;
    body.append(line);
    body += '\n';
  }
  const std::string name = firstName(messages.back());
  return name.empty() ? body : name + ":\n" + body;
}

}  // namespace

// Turns raw summary text into at most four clean bullets without markers. An empty list means the
// text is unusable, and callers then choose another source rather than show part of it.
std::vector<std::string> summaryBullets(std::string_view input) {
  const std::string s = trimCopy(removeTokens(normalizeNewlines(input)));
  // These faults reject the whole input. The limit of 520 UTF-16 units applies after tokens are
  // removed and the text is trimmed.
  if (s.empty() || text::utf16Length(s) > 520 || hasUrl(s) ||
      contains(lowerAsciiCopy(s), "[cid:") || hasPlaceholder(s))
    return {};
  int headers = 0;
  for (auto line : splitLines(s))
    if (isHeaderLine(line)) ++headers;
  // Two header lines indicate a quoted or forwarded header block. A single one may be an ordinary
  // sentence opening, so it is left to isDirty.
  if (headers >= 2) return {};

  std::vector<std::string> pieces;
  std::string unmarked;
  for (auto line : splitLines(s)) {
    auto t = text::trim(line);
    // The bullet sign is three bytes in UTF-8, hence the three-byte comparison and cut. One marker
    // per line is removed, and the trim after it takes the space that followed.
    if (t.substr(0, 3) == "\xE2\x80\xA2")
      t.remove_prefix(3);
    else if (!t.empty() && (t[0] == '-' || t[0] == '*'))
      t.remove_prefix(1);
    t = text::trim(t);
    // Keeps every line, including those too short to become a piece, for the sentence split below.
    unmarked.append(t);
    unmarked += '\n';
    if (text::utf16Length(t) > 4) pieces.emplace_back(t);
  }
  // With one usable line or none, the text is treated as running prose and split into sentences of
  // at least 9 UTF-16 units. Two or more lines are kept as they were written.
  if (pieces.size() <= 1) pieces = sentences(text::collapseWhitespace(unmarked), 8);
  std::vector<std::string> out;
  for (auto& p : pieces) {
    std::string c = text::collapseWhitespace(p);
    // Cutting to 157 units and adding the ellipsis keeps a shortened bullet within the limit of
    // 160.
    if (text::utf16Length(c) > 160) c = text::cutUtf16(c, 157) + std::string(kEllipsis);
    // A dirty piece is skipped before it is counted, so later clean pieces can still fill the four
    // places.
    if (isDirty(c)) continue;
    out.push_back(std::move(c));
    if (out.size() == 4) break;
  }
  return out;
}

// The order of the tests decides the answer. The meeting type wins outright, then a wish to
// reschedule rules a cancellation out, and only after that do the cancellation phrases count.
bool isCancelledMeeting(const Mail& mail) {
  if (lowerAsciiCopy(mail.meetingType) == "meetingcancelled") return true;
  const std::string lower = text::toLower(mail.subject + "\n" + mail.bodyText);
  // A mail that asks for a new date wants an answer, so it must not get the "no reply needed" text
  // of cancellationText.
  static constexpr std::string_view kReschedule[] = {
      "verzetten",          "herplannen",        "opnieuw inplannen",  "nieuwe datum",
      "alternatieve datum", "alternatief datum", "reschedule",         "nieuwe tijd",
      "pick a new time",    "find a new time",   "wanneer kan",        "wanneer past",
      "wanneer kun",        "wanneer kunt",      "stel een tijd voor", "stel tijd voor",
      "prik een datum",     "prik datum",        "prik een moment",    "prik moment"};
  for (auto r : kReschedule)
    if (hasPhrase(lower, r)) return false;
  static constexpr std::string_view kPhrases[] = {"geannuleerde afspraak",
                                                  "geannuleerde vergadering",
                                                  "geannuleerde uitnodiging",
                                                  "afspraak is geannuleerd",
                                                  "vergadering is geannuleerd",
                                                  "uitnodiging is geannuleerd",
                                                  "event canceled",
                                                  "event cancelled",
                                                  "event has been canceled",
                                                  "event has been cancelled",
                                                  "appointment canceled",
                                                  "appointment cancelled",
                                                  "appointment has been canceled",
                                                  "appointment has been cancelled",
                                                  "meeting canceled",
                                                  "meeting cancelled",
                                                  "meeting has been canceled",
                                                  "meeting has been cancelled"};
  for (auto p : kPhrases)
    if (hasPhrase(lower, p)) return true;
  // Catches subjects such as "Canceled: Budget". Each occurrence is tried, so in "It was
  // cancelled. Cancelled: Budget" the second one matches although a full stop follows the first.
  for (auto word : {"cancelled", "canceled"}) {
    for (std::size_t at = lower.find(word); at != npos; at = lower.find(word, at + 1)) {
      std::size_t e = at + std::string_view(word).size();
      while (e < lower.size() && isSpaceByte(lower[e])) ++e;
      if (e < lower.size() && lower[e] == ':') return true;
    }
  }
  // The Dutch word needs one of these nouns as well, but the two may stand anywhere in the subject
  // or body and in either order.
  if (hasPhrase(lower, "geannuleerd"))
    for (auto w : {"afspraak", "vergadering", "uitnodiging", "event", "appointment", "meeting"})
      if (hasPhrase(lower, w)) return true;
  return false;
}

// Chooses the final text for both the service and the offline path. If the last message is a
// cancelled meeting, the given text is ignored; otherwise its bullets are used, and fallbackLine
// answers when there are none.
std::string postProcessSummary(std::string_view text, const std::vector<Mail>& messages,
                               std::string_view locale) {
  if (!messages.empty() && isCancelledMeeting(messages.back()))
    return cancellationText(messages.back(), locale);
  const auto bullets = summaryBullets(text);
  if (!bullets.empty()) {
    std::string out;
    for (const auto& b : bullets) {
      if (!out.empty()) out += '\n';
      out += b;
    }
    return out;
  }
  return fallbackLine(messages, locale);
}

ModelRequest summaryRequest(std::string_view subject, const std::vector<Mail>& messages,
                            std::string_view locale) {
  ModelRequest r;
  r.kind = "summary";
  r.maxTokens = 320;
  r.temperature = 0.2;
  r.user = "Subject: " + std::string(subject) + "\n\n" + threadExcerpt(messages);
  // The prompt asks for less than summaryBullets accepts: three lines of 120 characters against
  // four of 160. A slightly long answer is therefore still usable.
  r.system =
      "You summarize email threads for a busy professional. Reply in " + promptLanguage(locale) +
      ".\n\n"
      "Output exactly 2–3 short lines. Each line is one complete sentence (max 120 characters). "
      "Start each line with \"• \" (bullet + space).\n\n"
      "Include ONLY: what the other person wants/said, concrete dates/times they mention, and "
      "whether the user should reply.\n\n"
      "NEVER include: URLs, email signatures, phone/address placeholders, calendar-invite "
      "boilerplate (When/Organizer/Guests/Join), forwarded headers (From/Sent/To/Subject), image "
      "refs, legal footers, or raw metadata.";
  return r;
}

// The answer is polished before the bullets are taken from it. The model name is fixed here and
// not read from the answer, so it has to change together with the model that is called.
ThreadSummary serviceSummary(std::string_view answer, const std::vector<Mail>& messages,
                             std::string_view locale, std::string_view now) {
  return {postProcessSummary(polishText(answer).text, messages, locale), std::string(now),
          "gpt-4o-mini", 90};
}

ThreadSummary offlineSummary(const std::vector<Mail>& messages, std::string_view locale,
                             std::string_view now) {
  // An empty thread skips the summariser, because summariserInput needs a last message. The empty
  // text then ends in fallbackLine, and the last field below becomes 40 instead of 80.
  const std::string raw =
      messages.empty() ? std::string() : offlineSummarize(summariserInput(messages));
  return {postProcessSummary(polishText(raw).text, messages, locale), std::string(now),
          kOfflineModel, messages.empty() ? 40 : 80};
}

// Every input that should separate cached summaries is an element of the key. A new message
// changes messageCount and so misses the old entry, and service and offline results never share
// one.
nlohmann::json summaryCacheKey(std::string_view threadId, std::size_t messageCount,
                               std::string_view locale, bool serviceAllowed, int cacheDays) {
  return nlohmann::json::array({"ai", "thread-summary", threadId, messageCount, cacheDays, locale,
                                serviceAllowed ? "service" : "offline"});
}

}  // namespace tarvel::assistant
