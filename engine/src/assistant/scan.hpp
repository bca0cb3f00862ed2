#pragma once
// Linear scanning helpers shared by the assistant's text rules. "Word" follows the boundaries the
// rules were written with: ASCII letters, digits and "_", plus every non-ASCII character (so
// "oké" is one word and a masked span counts as a word).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::assistant::detail {

inline constexpr std::size_t npos = std::string_view::npos;

inline bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}
inline bool isWordByte(char c) { return isWordByte(static_cast<unsigned char>(c)); }
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline bool atWordStart(std::string_view s, std::size_t i) {
  return i < s.size() && isWordByte(s[i]) && (i == 0 || !isWordByte(s[i - 1]));
}

// Matches `phrase` (lower case; a space stands for one or more blanks) at i, case-insensitively
// for ASCII, ending at a word boundary. Returns the end, or npos.
std::size_t matchPhrase(std::string_view s, std::size_t i, std::string_view phrase,
                        bool exactCase = false);

// Whole-word occurrences of `phrase` in lower-case text (a space matches any white space run).
std::size_t countPhrase(std::string_view lower, std::string_view phrase);
bool hasPhrase(std::string_view lower, std::string_view phrase);
// Substring test on lower-case text.
inline bool contains(std::string_view lower, std::string_view part) {
  return lower.find(part) != npos;
}
// True when `s` starts with `word` (lower case) as a whole word, case-insensitively.
bool startsWithWord(std::string_view s, std::string_view word);
// First word of any listed, or npos.
bool startsWithAnyWord(std::string_view s, const std::vector<std::string_view>& words);

std::string lowerAsciiCopy(std::string_view s);
std::vector<std::string_view> splitLines(std::string_view s);
std::string joinLines(const std::vector<std::string>& lines);
// Three or more new lines become two.
std::string collapseBlankRuns(std::string_view s);
std::string trimCopy(std::string_view s);
// Trailing blanks of every line removed.
std::string stripLineEnds(std::string_view s);
// "\r\n" and "\r" as "\n".
std::string normalizeNewlines(std::string_view s);
// Web address at i: "http://", "https://" or "www." at a word start, up to white space, a closing
// bracket or quote. Returns the end, or npos.
std::size_t urlEnd(std::string_view s, std::size_t i);
bool isAddressByte(char c);
// Whether the text holds an e-mail address (local@domain.tld).
bool hasEmailAddress(std::string_view s);
// Whether the text holds a web address.
bool hasUrl(std::string_view s);

// Replaces web addresses, e-mail addresses and numbers by private-use placeholders so that no
// rule can touch them; unmask() puts them back.
struct Masked {
  std::string text;
  std::vector<std::string> spans;
};
Masked mask(std::string_view s);
std::string unmask(std::string_view s, const std::vector<std::string>& spans);

}  // namespace tarvel::assistant::detail
