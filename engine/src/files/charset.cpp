/*
 * Converts bytes in a named character set to UTF-8. toUtf8 normalises the label and picks the
 * route: a mapping function or an upper-half table, both run through singleByte, or validUtf8 for
 * every label it does not know. The single-byte routes map each byte to one code point; validUtf8
 * keeps well-formed sequences and replaces the rest with U+FFFD. Nothing is reported as an error,
 * so a wrong label shows up only as wrong characters.
 */
#include "tarvel/files/charset.hpp"

#include <array>
#include <cstdint>

#include "charset_tables.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::files {
namespace {

// 0x80–0x9F of Windows-1252; the five unassigned bytes keep their C1 code point, as browsers do.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80–0x9F the byte is its own code point, as in ISO-8859-1. So 0x93 takes entry 19,
// U+201C, while 0xE9 stays U+00E9.
char32_t cp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

// The eight places where ISO-8859-15 differs from ISO-8859-1.
char32_t latin9(unsigned char b) {
  switch (b) {
    case 0xA4:
      return 0x20AC;
    case 0xA6:
      return 0x0160;
    case 0xA8:
      return 0x0161;
    case 0xB4:
      return 0x017D;
    case 0xB8:
      return 0x017E;
    case 0xBC:
      return 0x0152;
    case 0xBD:
      return 0x0153;
    case 0xBE:
      return 0x0178;
    default:
      return b;
  }
}

// Touches A to Z only, so the result does not depend on the locale.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

template <class Map>
std::string singleByte(std::string_view bytes, Map map) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  // The cast matters where char is signed: without it 0xE9 would be negative and miss the mapping.
  for (char c : bytes) text::appendUtf8(map(static_cast<unsigned char>(c)), out);
  return out;
}

}  // namespace

std::string validUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The leading bits give the length: 110 is two bytes, 1110 three, 11110 four. A stray
    // continuation byte gets 0 and is replaced below.
    const std::size_t len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // The length check guards the loop's reads when the input ends in the middle of a sequence.
    bool good = len != 0 && i + len <= s.size();
    // Keeps the payload bits of the first byte. For E2 82 AC that is 2, and the loop makes it
    // 0x82, then 0x20AC.
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; good && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      good = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest code point allowed per length, which rejects overlong forms: C0 80 decodes to 0,
    // below 0x80. The next line also refuses surrogates and values past U+10FFFF.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    good = good && cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    if (good) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      text::appendUtf8(0xFFFD, out);
      // Only one byte is skipped, so valid text right after a broken lead byte survives: C3 41
      // becomes U+FFFD and "A".
      ++i;
    }
  }
  return out;
}

std::string fromWindows1252(std::string_view bytes) { return singleByte(bytes, cp1252); }

std::string toUtf8(std::string_view bytes, std::string_view charset) {
  const std::string label = lowerAscii(text::trim(charset));
  if (label == "iso-8859-15" || label == "iso8859-15" || label == "latin-9" || label == "latin9" ||
      label == "l9" || label == "iso_8859-15") {
    return singleByte(bytes, latin9);
  }
  // ISO-8859-1 and ASCII labels are read as Windows-1252 too, so quotes and dashes in 0x80–0x9F
  // come out as printable characters.
  if (label == "windows-1252" || label == "cp1252" || label == "x-cp1252" ||
      label == "iso-8859-1" || label == "iso8859-1" || label == "iso_8859-1" || label == "latin1" ||
      label == "latin-1" || label == "l1" || label == "us-ascii" || label == "ascii" ||
      label == "ansi_x3.4-1968") {
    return fromWindows1252(bytes);
  }
  static constexpr std::pair<std::string_view, const detail::UpperHalf*> kTables[] = {
      {"koi8-r", &detail::kKoi8R},
      {"koi8r", &detail::kKoi8R},
      {"windows-1251", &detail::kWindows1251},
      {"cp1251", &detail::kWindows1251},
      {"windows-1250", &detail::kWindows1250},
      {"cp1250", &detail::kWindows1250},
      {"iso-8859-2", &detail::kIso8859_2},
      {"iso8859-2", &detail::kIso8859_2},
      {"latin2", &detail::kIso8859_2}};
  for (const auto& entry : kTables) {
    if (label != entry.first) continue;
    const detail::UpperHalf& table = *entry.second;
    // Table entries start at byte 0x80, so 0xC1 reads entry 65; ASCII passes unchanged.
    return singleByte(
        bytes, [&table](unsigned char b) -> char32_t { return b < 0x80 ? b : table[b - 0x80]; });
  }
  return validUtf8(bytes);
}

}  // namespace tarvel::files
