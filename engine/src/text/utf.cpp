/*
 * Measures, cuts, trims, searches and lower-cases UTF-8 text by code point. The loops step through
 * the bytes with decode, which consumes at least one byte, so they end on broken input too. Blanks
 * are what isJsSpace accepts, and lengths are counted in UTF-16 units, as JavaScript counts them.
 * trim and stripReplyPrefix return views into the caller's string, which must outlive them.
 */
#include "tarvel/text/utf.hpp"

#include <vector>

#include <cstdint>

namespace tarvel::text {
namespace {

struct Decoded {
  char32_t cp;
  std::size_t len;
};

// Decodes one code point at s[i]; tolerant of broken input (one byte, U+FFFD).
Decoded decode(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length. A stray continuation byte matches none of the
  // patterns and gets 0.
  std::size_t len = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 0;
  if (len == 0 || i + len > s.size()) return {0xFFFD, 1};
  if (len == 1) return {b, 1};
  // Keeps the payload bits of the first byte: the mask is 0x1F for two bytes, 0x0F for three and
  // 0x07 for four.
  char32_t cp = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    // Only one byte is given up, so a valid character right after a broken sequence is still read.
    if ((c & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

// Does not check cp. For example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// JavaScript's \s: WhiteSpace and LineTerminator.
bool isJsSpace(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c == 0xA0 || c == 0x1680 || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Covers ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals; other code points come
// back unchanged.
char32_t lowerOf(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    // JavaScript gives i and a combining dot; the dot carries no meaning in an address.
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    // Capitals and small letters alternate in this block, but which of them is even differs by
    // range: 0x160 goes to 0x161, and 0x179 to 0x17A.
    bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 0) return c + 1;
    if (oddUpper && c % 2 == 1) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

}  // namespace

std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    n += d.cp >= 0x10000 ? 2 : 1;
    i += d.len;
  }
  return n;
}

std::string cutUtf16(std::string_view s, std::size_t units) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    auto d = decode(s, i);
    std::size_t w = d.cp >= 0x10000 ? 2 : 1;
    // Stops before a character that would not fit whole, so the result can be one unit short: a
    // limit of 1 on an emoji gives an empty string.
    if (n + w > units) break;
    n += w;
    i += d.len;
  }
  return std::string(s.substr(0, i));
}

std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    auto d = decode(s, start);
    if (!isJsSpace(d.cp)) break;
    start += d.len;
  }
  std::size_t end = start;
  // Scans forward and remembers the end of the last visible character, because decode cannot step
  // backwards.
  for (std::size_t i = start; i < s.size();) {
    auto d = decode(s, i);
    i += d.len;
    if (!isJsSpace(d.cp)) end = i;
  }
  return s.substr(start, end - start);
}

std::string collapseWhitespace(std::string_view s) {
  s = trim(s);
  std::string out;
  out.reserve(s.size());
  bool inSpace = false;
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    if (isJsSpace(d.cp)) {
      inSpace = true;
    } else {
      if (inSpace) out += ' ';
      inSpace = false;
      out.append(s.substr(i, d.len));
    }
    i += d.len;
  }
  return out;
}

// Finds needle regardless of letter case and of how blanks are spread, and returns the start and
// end of the match as byte positions in s, end exclusive. An empty needle finds nothing.
std::optional<std::pair<std::size_t, std::size_t>> findLoose(std::string_view s,
                                                             std::string_view needle) {
  // The collapsed text, with the position in `s` each of its bytes came from.
  std::string collapsed;
  std::vector<std::size_t> from;
  bool inSpace = false;
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    if (isJsSpace(d.cp)) {
      // Leading blanks are dropped, as they are from the needle.
      inSpace = !collapsed.empty();
    } else {
      if (inSpace) {
        collapsed += ' ';
        // The space gets the position of the next word. The key is trimmed, so a match cannot
        // start or end on this entry.
        from.push_back(i);
      }
      inSpace = false;
      for (std::size_t k = 0; k < d.len; ++k) {
        collapsed += s[i + k];
        from.push_back(i + k);
      }
    }
    i += d.len;
  }
  const std::string lower = toLower(collapsed);
  const std::string key = toLower(collapseWhitespace(needle));
  // A case change that alters the byte length breaks the mapping: no answer rather than a wrong one.
  if (key.empty() || lower.size() != collapsed.size()) return std::nullopt;
  const std::size_t at = lower.find(key);
  if (at == std::string::npos) return std::nullopt;
  // For "Met  Groet" with two spaces and the needle "met groet", the last byte maps to 9 and the
  // result is {0, 10}.
  return std::make_pair(from[at], from[at + key.size() - 1] + 1);
}

std::string toLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = decode(s, i);
    if (d.cp < 0x80) {
      out += static_cast<char>(lowerOf(d.cp));
    } else {
      char32_t lower = lowerOf(d.cp);
      // Copying the original bytes keeps broken input as it was instead of writing U+FFFD for it.
      if (lower == d.cp) {
        out.append(s.substr(i, d.len));
      } else {
        encode(lower, out);
      }
    }
    i += d.len;
  }
  return out;
}

// Takes off one "Re:" in any letter case and the blanks after it, so "Re: Re: x" becomes "Re: x".
std::string_view stripReplyPrefix(std::string_view s) {
  if (s.size() < 3) return s;
  if ((s[0] != 'r' && s[0] != 'R') || (s[1] != 'e' && s[1] != 'E') || s[2] != ':') return s;
  std::size_t i = 3;
  while (i < s.size()) {
    auto d = decode(s, i);
    if (!isJsSpace(d.cp)) break;
    i += d.len;
  }
  return s.substr(i);
}

// i must be below s.size(), since decode reads that byte unchecked.
CodePoint codePointAt(std::string_view s, std::size_t i) {
  const auto d = decode(s, i);
  return {d.cp, d.len};
}

void appendUtf8(char32_t cp, std::string& out) { encode(cp, out); }

bool isSpace(char32_t cp) { return isJsSpace(cp); }

}  // namespace tarvel::text
