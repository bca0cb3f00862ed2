/*
 * Turns the error text of a mail service into one sentence for the user. errorText trims the
 * message and asks throttleMessage first, so a throttling notice wins over the raw text.
 * throttleMessage tries the prefixed form before the looser marks, because only that form can name
 * a waiting time. The helpers match bytes by hand in place of the regular expressions quoted above
 * them.
 */
#include "tarvel/mail/errors.hpp"

#include "tarvel/text/utf.hpp"

namespace tarvel::mail {
namespace {

constexpr std::string_view kThrottledPrefix = "OUTLOOK_THROTTLED:";

// JavaScript's \w and \b are ASCII-only.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the line that holds `from` ends: "." does not cross \n, \r, U+2028 or U+2029.
std::size_t lineEnd(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\n' || s[i] == '\r') return i;
    // In UTF-8 the two separators are E2 80 A8 and E2 80 A9; the length test comes first so a
    // cut-off sequence at the end is not read past.
    if (s[i] == '\xE2' && i + 2 < s.size() && s[i + 1] == '\x80' &&
        (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
      return i;
    }
  }
  return s.size();
}

// Only the text is lowered, so the needle must already be lower case.
bool containsIgnoringCase(std::string_view s, std::string_view lowerNeedle) {
  if (lowerNeedle.size() > s.size()) return false;
  for (std::size_t i = 0; i + lowerNeedle.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < lowerNeedle.size() && asciiLower(s[i + k]) == lowerNeedle[k]) ++k;
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

// /\b\(429\)/: "(429)" right after a word character.
bool hasAttachedStatus(std::string_view s) {
  for (auto at = s.find("(429)"); at != std::string_view::npos; at = s.find("(429)", at + 1)) {
    // "Error(429)" counts; "Error (429)" and a text that begins with "(429)" do not.
    if (at > 0 && isWordChar(s[at - 1])) return true;
  }
  return false;
}

// /\b429\b.*throttled/i
bool hasStatusThenThrottled(std::string_view s) {
  for (auto at = s.find("429"); at != std::string_view::npos; at = s.find("429", at + 1)) {
    const std::size_t end = at + 3;
    // A longer number or word such as "1429" or "429x" is skipped, and the search goes on.
    if (at > 0 && isWordChar(s[at - 1])) continue;
    if (end < s.size() && isWordChar(s[end])) continue;
    if (containsIgnoringCase(s.substr(end, lineEnd(s, end) - end), "throttled")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> throttleMessage(std::string_view text) {
  if (text.starts_with(kThrottledPrefix)) {
    std::size_t i = kThrottledPrefix.size();
    while (i < text.size() && isDigit(text[i])) ++i;
    // "OUTLOOK_THROTTLED:30:x" yields "30". Without a digit or the second colon the text falls
    // through to the looser checks. The digits stay text, so a long number cannot overflow.
    if (i > kThrottledPrefix.size() && i < text.size() && text[i] == ':') {
      std::string seconds(text.substr(kThrottledPrefix.size(), i - kThrottledPrefix.size()));
      return "Outlook is even druk — probeer het over " + seconds + "s opnieuw.";
    }
  }
  if (text.find("ApplicationThrottled") != std::string_view::npos ||
      text.find("Application is over its Request limit") != std::string_view::npos ||
      hasAttachedStatus(text) || hasStatusThenThrottled(text)) {
    return "Outlook is even druk — probeer het zo meteen opnieuw.";
  }
  return std::nullopt;
}

std::string errorText(std::string_view message, std::string_view fallback) {
  const std::string_view trimmed = text::trim(message);
  if (auto notice = throttleMessage(trimmed)) return *notice;
  if (!trimmed.empty()) return std::string(trimmed);
  return std::string(fallback);
}

}  // namespace tarvel::mail
