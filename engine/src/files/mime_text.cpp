/*
 * Decodes the text encodings of mail: base64, quoted-printable and the encoded words of header
 * values. The two body decoders turn text into bytes and leave the charset to their callers.
 * decodeHeaderValue scans a value for encoded words, has wordAt check and decode each one with
 * those same decoders, and converts the outcome to UTF-8. Base64 can fail as a whole, whereas
 * quoted-printable keeps what it cannot read.
 */
#include "tarvel/files/mime_text.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "tarvel/files/charset.hpp"

namespace tarvel::files {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Line breaks count as blank here, because base64 bodies are wrapped and encoded words may be
// separated by a fold.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A decoded word whose bytes are still in its own charset. `begin` and `end` are positions in the
// scanned value.
struct Word {
  std::size_t begin;
  std::size_t end;  // past "?="
  std::string charset;
  std::string bytes;
};

// The encoded word starting at `at` ("=?charset?B|Q?text?="), when it is one that decodes.
std::optional<Word> wordAt(std::string_view s, std::size_t at) {
  // In "=?UTF-8?Q?caf=C3=A9?=" with `at` 0, q1 is 7, the encoding letter is at 8, the text runs
  // from 10 to 18, q3 is 19 and `end` becomes 21.
  if (s.compare(at, 2, "=?") != 0) return std::nullopt;
  const std::size_t q1 = s.find('?', at + 2);
  if (q1 == std::string_view::npos || q1 == at + 2) return std::nullopt;
  // The encoding is exactly one character, so the next "?" has to stand two places after q1.
  if (q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
  const char encoding = static_cast<char>(s[q1 + 1] | 0x20);
  const std::size_t q3 = s.find('?', q1 + 3);
  if (q3 == std::string_view::npos || q3 + 1 >= s.size() || s[q3 + 1] != '=') return std::nullopt;
  std::string charset(s.substr(at + 2, q1 - at - 2));
  for (char& c : charset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (auto star = charset.find('*'); star != std::string::npos) charset.resize(star);  // RFC 2231
  const std::string_view text = s.substr(q1 + 3, q3 - q1 - 3);
  std::string bytes;
  if (encoding == 'b') {
    auto decoded = decodeBase64(text);
    if (!decoded) return std::nullopt;
    bytes = std::move(*decoded);
  } else if (encoding == 'q') {
    // decodeQuotedPrintable would leave a broken escape in the text. Checking beforehand rejects
    // the whole word, which then stays visible in its written form.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '=') continue;
      if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) {
        return std::nullopt;
      }
    }
    bytes = decodeQuotedPrintable(text, true);
  } else {
    return std::nullopt;
  }
  return Word{at, q3 + 2, std::move(charset), std::move(bytes)};
}

}  // namespace

// Skips blanks and accepts missing padding, but any other character outside the alphabet makes the
// whole input fail. Callers choose their own fallback for nullopt.
std::optional<std::string> decodeBase64(std::string_view s) {
  static const auto kValue = [] {
    std::array<signed char, 256> v{};
    v.fill(-1);
    const std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
      v[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
    return v;
  }();
  std::string out;
  out.reserve(s.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : s) {
    if (isBlank(c)) continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    const int v = kValue[static_cast<unsigned char>(c)];
    // Data after "=" is refused as well, so two padded blocks in a row do not decode.
    if (v < 0 || padding) return std::nullopt;
    // Six bits come in per character, and a byte goes out as soon as eight are waiting. For "TWE="
    // the values 19, 22 and 4 give "M" with 4 bits left, then "a" with 2 left. Older bits shift
    // out at the top of `acc` and are not needed again.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  if (bits >= 6) return std::nullopt;  // one character left over holds no whole byte
  return out;
}

// Never fails. With underscoreIsSpace it follows the header variant, where "_" stands for a space;
// in a body the underscore is itself.
std::string decodeQuotedPrintable(std::string_view s, bool underscoreIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_' && underscoreIsSpace) {
      out += ' ';
    } else if (c != '=') {
      out += c;
    } else if (i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      // A soft line break: "=" and blanks up to the end of the line.
      std::size_t j = i + 1;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      // Accepts both "\r\n" and a bare "\n" after the "=", and the break disappears from the
      // output.
      if (j < s.size() && s[j] == '\r') ++j;
      if (j < s.size() && s[j] == '\n') {
        i = j;
      } else if (j == s.size()) {
        // A "=" with nothing but blanks up to the end of the input is dropped together with them.
        i = j - 1;
      } else {
        // A "=" that starts neither an escape nor a soft break is kept, and the characters after
        // it are copied normally.
        out += c;
      }
    }
  }
  return out;
}

std::string decodeHeaderValue(std::string_view s, std::string_view fallbackCharset) {
  const auto plain = [&](std::string_view text) {
    std::string valid = validUtf8(text);
    // Text that validUtf8 returns unchanged was already UTF-8. Only other text is read in the
    // fallback charset, so a wrong charset declaration does not garble good UTF-8.
    if (valid.size() == text.size() && valid == text) return valid;
    return fallbackCharset.empty() ? valid : toUtf8(text, fallbackCharset);
  };
  std::string out;
  std::size_t plainFrom = 0;
  std::optional<Word> pending;  // decoded bytes not yet converted, to join with the next word
  const auto flush = [&] {
    if (pending) out += toUtf8(pending->bytes, pending->charset);
    pending.reset();
  };
  for (std::size_t at = s.find("=?"); at != std::string_view::npos; at = s.find("=?", at + 1)) {
    if (at < plainFrom) continue;
    auto word = wordAt(s, at);
    // What is no valid word stays part of the plain text, as plainFrom does not move.
    if (!word) continue;
    const std::size_t wordEnd = word->end;
    const std::string_view between = s.substr(plainFrom, at - plainFrom);
    const bool onlyBlanks =
        std::all_of(between.begin(), between.end(), [](char c) { return isBlank(c); });
    // Blanks between two encoded words only separate them and are dropped; blanks next to ordinary
    // text are kept.
    if (pending && onlyBlanks) {
      if (word->charset == pending->charset) {
        // "=?utf-8?Q?=C3?= =?utf-8?Q?=A9?=" joins to the bytes C3 A9 and converts to one "é".
        // Converted separately, each half would be invalid.
        pending->bytes += word->bytes;  // a character may be split over two words
      } else {
        flush();
        pending = std::move(word);
      }
    } else {
      flush();
      out += plain(between);
      pending = std::move(word);
    }
    plainFrom = wordEnd;
    // The loop searches from at + 1, which is now the first character after the word.
    at = wordEnd - 1;
  }
  flush();
  out += plain(s.substr(std::min(plainFrom, s.size())));
  return out;
}

// Without a fallback charset, bytes that are not UTF-8 come out as validUtf8 leaves them.
std::string decodeHeaderValue(std::string_view s) { return decodeHeaderValue(s, {}); }

}  // namespace tarvel::files
