/*
 * Turns mail data into the short texts and decisions of a reading view: previews, contact lists,
 * week labels, the newsletter check and which messages stand open. The functions keep no state
 * between calls. decode serves both preview builders with different flags, and isoWeekAt serves
 * isoWeek and timeLabel. Week numbers follow the process's local time zone, so one instant can
 * fall in different weeks on different machines.
 */
#include "tarvel/reading/view.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <set>

#include "tarvel/list/times.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::reading {
namespace {

void appendUtf8(std::string& out, unsigned long cp) {
  // Zero, surrogates and values past U+10FFFF become the replacement character, so a numeric
  // entity cannot put a NUL or invalid UTF-8 into the text.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Only s is lowered, so prefix must be given in lower case.
bool startsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::toLower(s.substr(0, prefix.size())) == prefix;
}

// Decodes the entities a preview may hold; `numeric` adds &#…; forms.
std::string decode(std::string_view s, bool numeric, bool quot) {
  std::string out;
  out.reserve(s.size());
  // One pass from left to right that does not read its own output again: "&amp;lt;" gives "&lt;"
  // and not "<".
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      out.push_back(s[i++]);
      continue;
    }
    const auto rest = s.substr(i);
    struct Named {
      std::string_view name, value;
    };
    bool done = false;
    for (const Named& n : {Named{"&nbsp;", " "}, Named{"&amp;", "&"}, Named{"&lt;", "<"},
                           Named{"&gt;", ">"}, Named{"&quot;", "\""}}) {
      if (n.name == "&quot;" && !quot) continue;
      if (startsNoCase(rest, n.name)) {
        out += n.value;
        i += n.name.size();
        done = true;
        break;
      }
    }
    // The shortest numeric form, "&#1;", has four characters, so rest[2] exists once the size
    // check holds.
    if (!done && numeric && rest.size() > 3 && rest[1] == '#') {
      const bool hex = rest[2] == 'x' || rest[2] == 'X';
      std::size_t j = hex ? 3 : 2;
      unsigned long cp = 0;
      const std::size_t start = j;
      // Eight digits at most keep cp within 32 bits, so it cannot wrap round into a valid code
      // point. A longer number fails the ";" test below and stays as text.
      while (j < rest.size() && j - start < 8 &&
             (hex ? std::isxdigit(static_cast<unsigned char>(rest[j]))
                  : std::isdigit(static_cast<unsigned char>(rest[j])))) {
        cp = cp * (hex ? 16 : 10) +
             static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(rest[j]))
                                            ? rest[j] - '0'
                                            : (std::tolower(static_cast<unsigned char>(rest[j])) - 'a' + 10));
        ++j;
      }
      // Needs at least one digit and the closing ";". For "&#8364;" j stops at 6, and i moves on
      // by 7.
      if (j > start && j < rest.size() && rest[j] == ';') {
        appendUtf8(out, cp);
        i += j + 1;
        done = true;
      }
    }
    // An "&" that starts no known entity is copied alone, and the scan goes on with the next
    // character.
    if (!done) out.push_back(s[i++]);
  }
  return out;
}

// A blank name counts as missing, so the address is shown instead.
std::string nameOf(const Contact& c) {
  return c.name && !text::trim(*c.name).empty() ? *c.name : c.email;
}

}  // namespace

// Whitespace is collapsed after decoding, so that blanks made from "&nbsp;" are merged too.
std::string decodeSnippet(std::string_view snippet) {
  return text::collapseWhitespace(decode(snippet, true, true));
}

// The participants' names stand in only when the decoded snippet is empty.
std::string subtitle(std::string_view snippet, const std::vector<Contact>& participants) {
  std::string decoded = decodeSnippet(snippet);
  if (!decoded.empty()) return decoded;
  std::string out;
  for (const auto& p : participants) out += (out.empty() ? "" : ", ") + nameOf(p);
  return out;
}

// Takes up to 28 words and then limits the length: more than 160 UTF-16 units are cut to 157 and
// an ellipsis is added. Numeric entities and "&quot;" stay as written here, unlike in
// decodeSnippet.
std::string collapsedSnippet(std::string_view bodyText) {
  const std::string decoded = decode(text::trim(bodyText), false, false);
  std::string words;
  int count = 0;
  std::size_t i = 0;
  const std::string collapsed = text::collapseWhitespace(decoded);
  while (i < collapsed.size() && count < 28) {
    auto end = collapsed.find(' ', i);
    if (end == std::string::npos) end = collapsed.size();
    words += (words.empty() ? "" : " ") + collapsed.substr(i, end - i);
    ++count;
    i = end + 1;
  }
  if (words.empty()) return "(Geen tekstvoorbeeld)";
  if (text::utf16Length(words) > 160) return text::cutUtf16(words, 157) + "…";
  return words;
}

std::string contactList(const std::vector<Contact>& contacts) {
  std::string out;
  for (const auto& c : contacts) {
    out += out.empty() ? "" : ", ";
    out += c.name && !text::trim(*c.name).empty() ? *c.name + " <" + c.email + ">" : c.email;
  }
  return out;
}

// The result has one entry per sender in the same order, so its indexes match those of the
// senders. A blank mailbox matches nobody; without that check a blank sender would count as the
// user.
std::vector<bool> sentByMe(const std::vector<std::string>& senders, std::string_view mailbox) {
  const std::string own = text::toLower(text::trim(mailbox));
  std::vector<bool> out;
  out.reserve(senders.size());
  for (const auto& s : senders) out.push_back(!own.empty() && text::toLower(text::trim(s)) == own);
  return out;
}

std::string forwardSubject(std::string_view subject) {
  if (subject.substr(0, 4) == "Fwd:") return std::string(subject);
  return "Fwd: " + std::string(subject);
}

std::optional<int> isoWeekAt(std::int64_t ms) {
  // Division truncates toward zero, so a negative remainder takes off one more second: -1 ms
  // belongs to second -1, not 0.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0));
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::nullopt;
  // Monday = 1 … Sunday = 7; the week holds the year's first Thursday.
  const int weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
  const int yday = local.tm_yday + 1;
  // Thursday 1 January 2026 gives (1 - 4 + 10) / 7 = 1. Friday 1 January 2021 gives 6 / 7 = 0,
  // meaning the last week of the year before.
  int week = (yday - weekday + 10) / 7;
  const int year = local.tm_year + 1900;
  auto weeksIn = [](int y) {
    auto jan1 = [](int yy) {  // weekday of 1 January, Monday = 1
      const std::int64_t days = time::daysFromCivil(yy, 1, 1);
      // Day 0 is Thursday 1 January 1970, which the 3 maps to 4. Adding 7 keeps the remainder from
      // going negative for earlier years.
      return static_cast<int>(((days % 7 + 7 + 3) % 7) + 1);
    };
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int d = jan1(y);
    // A year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap year.
    return d == 4 || (leap && d == 3) ? 53 : 52;
  };
  if (week < 1) return weeksIn(year - 1);
  // The last days of December can belong to the next year: Monday 30 December 2024 gives 374 / 7 =
  // 53, but 2024 has 52 weeks, so it is week 1.
  if (week > weeksIn(year)) return 1;
  return week;
}

std::optional<int> isoWeek(std::string_view iso) {
  const auto ms = time::parseIso(iso);
  if (!ms.ok()) return std::nullopt;
  return isoWeekAt(ms.value());
}

// The week part is left out when the instant has no local time.
std::string timeLabel(std::int64_t t, std::int64_t now) {
  std::string out = list::relativeTime(t, now);
  if (const auto week = isoWeekAt(t)) out += " · week " + std::to_string(*week);
  return out;
}

std::optional<int> latestInbound(const std::vector<bool>& sentByMe) {
  // The size becomes an int before 1 is taken off, so an empty list starts at -1 and skips the
  // loop.
  for (int i = static_cast<int>(sentByMe.size()) - 1; i >= 0; --i)
    if (!sentByMe[static_cast<std::size_t>(i)]) return i;
  return std::nullopt;
}

UnsubscribeOutcome unsubscribeOutcome(const UnsubscribeReport& report) {
  // Tested first, so the other flags count only in an answered report that is ok.
  if (!report.answered || !report.ok) return UnsubscribeOutcome::Failed;
  if (report.unsubscribed) return UnsubscribeOutcome::Sent;
  return report.attempted ? UnsubscribeOutcome::Refused : UnsubscribeOutcome::NotSent;
}

bool isNewsletter(const std::vector<std::string>& labels, std::string_view subject) {
  if (std::find(labels.begin(), labels.end(), "newsletter") != labels.end()) return true;
  const std::string l = text::toLower(subject);
  for (std::string_view word : {"newsletter", "nieuwsbrief", "digest", "wekelijks"}) {
    // Goes on to later hits when one is only part of a longer word: "digestive digest" fails at 0
    // and matches at 10.
    for (auto at = l.find(word); at != std::string::npos; at = l.find(word, at + 1)) {
      const auto edge = [&](std::size_t pos) {
        return pos >= l.size() || !(std::isalnum(static_cast<unsigned char>(l[pos])) || l[pos] == '_');
      };
      if ((at == 0 || edge(at - 1)) && edge(at + word.size())) return true;
    }
  }
  return false;
}

std::string confidenceTone(double confidence) {
  // Both limits are inclusive, so 80 is "high" and 50 is "mid".
  if (confidence >= 80) return "high";
  if (confidence >= 50) return "mid";
  return "low";
}

// Next opens the lowest closed index and Previous the highest: with count 4 and {3} open, Next
// gives {0, 3} and Previous {2, 3}. Indexes outside the range are dropped first, and the set
// returns the rest sorted without duplicates.
std::vector<int> stepExpanded(int count, std::vector<int> expanded, StackStep step, int index) {
  std::set<int> set;
  for (int i : expanded)
    if (i >= 0 && i < count) set.insert(i);
  switch (step) {
    case StackStep::Next:
      for (int i = 0; i < count; ++i)
        if (!set.count(i)) {
          set.insert(i);
          break;
        }
      break;
    case StackStep::Previous:
      for (int i = count - 1; i >= 0; --i)
        if (!set.count(i)) {
          set.insert(i);
          break;
        }
      break;
    case StackStep::Expand:
      if (index >= 0 && index < count) set.insert(index);
      break;
    case StackStep::Collapse:
      set.erase(index);
      break;
  }
  // At least one message stays open while there are any, so collapsing the only open one opens the
  // last.
  if (set.empty() && count > 0) set.insert(count - 1);
  return {set.begin(), set.end()};
}

}  // namespace tarvel::reading
