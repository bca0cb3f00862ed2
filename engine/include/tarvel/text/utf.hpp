#pragma once
// Text rules with the semantics of the interface's JavaScript: lengths and cuts count UTF-16 code
// units, "whitespace" is JavaScript's \s, lower case understands accented Latin, Greek, Cyrillic.
// Inputs are valid UTF-8 (the JSON reader guarantees it).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvel::text {

// Length in UTF-16 code units, as String.prototype.length counts.
std::size_t utf16Length(std::string_view s);

// The first `units` UTF-16 code units; a character that would be split in half is left out.
std::string cutUtf16(std::string_view s, std::size_t units);

// s.replace(/\s+/g, " ").trim()
std::string collapseWhitespace(std::string_view s);

// s.trim()
std::string_view trim(std::string_view s);

// Where `needle` occurs in `s` when both are whitespace-collapsed and lower-cased: the byte range
// [first, last) of `s` that matched, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> findLoose(std::string_view s,
                                                             std::string_view needle);

// Lower case for the scripts mail addresses and names use (ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic); other characters stay as they are.
std::string toLower(std::string_view s);

// Removes one leading "Re:" (any case) and the blanks after it: s.replace(/^re:\s*/i, "").
std::string_view stripReplyPrefix(std::string_view s);

// One code point of UTF-8 text at byte i and its length in bytes (broken input: U+FFFD, 1).
struct CodePoint {
  char32_t cp;
  std::size_t len;
};
CodePoint codePointAt(std::string_view s, std::size_t i);
void appendUtf8(char32_t cp, std::string& out);
// JavaScript's \s
bool isSpace(char32_t cp);

}  // namespace tarvel::text
