/*
 * Takes header blocks apart in three steps that callers run in order. splitEntity finds the empty
 * line between header and body, readHeader unfolds the lines into a map of fields, and
 * readStructured splits one field into its value and parameters. Parameters are stored raw;
 * Structured::param decodes them on request, whichever of the spellings the sender used. Malformed
 * lines and parameters are skipped rather than reported.
 */
#include "mime_header.hpp"

#include <tuple>

#include "tarvel/files/charset.hpp"
#include "tarvel/files/mime_text.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::files::detail {
namespace {

// Changes only ASCII letters, so the result does not depend on the locale and other bytes stay
// intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting this bit folds "A" to "F" onto "a" to "f".
  const char l = static_cast<char>(c | 0x20);
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it is copied as it is.
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// charset'language'text of an RFC 2231 value: the charset and the text after the second quote.
std::pair<std::string, std::string_view> extended(std::string_view v) {
  const std::size_t q1 = v.find('\'');
  const std::size_t q2 = q1 == std::string_view::npos ? q1 : v.find('\'', q1 + 1);
  // With fewer than two quotes there is no charset prefix, and the whole value is taken as UTF-8
  // text.
  if (q2 == std::string_view::npos) return {"utf-8", v};
  return {std::string(v.substr(0, q1)), v.substr(q2 + 1)};
}

}  // namespace

// For "A: b\r\n\r\nHi" the header is "A: b\r\n" and the body "Hi". Both are views into `text`,
// which must outlive them.
std::optional<Entity> splitEntity(std::string_view text) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The last line has no line break, so it cannot be the empty line that ends a header.
    if (nl == std::string_view::npos) return std::nullopt;
    if (line.empty()) return Entity{text.substr(0, pos), text.substr(nl + 1)};
    pos = nl + 1;
  }
  return std::nullopt;
}

std::map<std::string, std::string> readHeader(std::string_view block) {
  std::map<std::string, std::string> out;
  std::string current;
  // Stores the field gathered in `current`. It runs when the next field begins and once after the
  // loop, because only then is it known that no folded line follows.
  const auto finish = [&] {
    const std::size_t colon = current.find(':');
    if (colon == std::string::npos) return;
    const std::string_view name = text::trim(std::string_view(current).substr(0, colon));
    // A name with a blank inside is no field name. This drops a line such as "From jan 10:00",
    // which does contain a colon.
    if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return;
    out[lower(name)] = std::string(text::trim(std::string_view(current).substr(colon + 1)));
  };
  std::size_t pos = 0;
  while (pos < block.size()) {
    std::size_t nl = block.find('\n', pos);
    if (nl == std::string_view::npos) nl = block.size();
    std::string_view line = block.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && isBlank(line.front()) && !current.empty()) {
      // A folded line continues the field: the break and the blanks become one space.
      std::size_t i = 0;
      while (i < line.size() && isBlank(line[i])) ++i;
      current += ' ';
      current.append(line.substr(i));
    } else {
      finish();
      current.assign(line);
    }
    pos = nl + 1;
  }
  finish();
  return out;
}

// For `Text/Plain; charset="utf-8"; x` the value is "text/plain" and the one parameter is charset
// with utf-8; the piece without "=" is passed over.
Structured readStructured(std::string_view raw) {
  Structured out;
  std::size_t i = raw.find(';');
  out.value = lower(text::trim(raw.substr(0, i)));
  while (i != std::string_view::npos && i < raw.size()) {
    ++i;  // past ';'
    while (i < raw.size() && (isBlank(raw[i]) || raw[i] == ';')) ++i;
    // Whichever comes first decides: a ";" before any "=" means a piece without a value.
    const std::size_t eq = raw.find_first_of("=;", i);
    if (eq == std::string_view::npos || raw[eq] == ';') {
      i = eq;
      continue;
    }
    const std::string name = lower(text::trim(raw.substr(i, eq - i)));
    std::size_t j = eq + 1;
    while (j < raw.size() && isBlank(raw[j])) ++j;
    std::string value;
    // A quoted value may contain ";", so it is read up to its closing quote before the next
    // separator is looked for.
    if (j < raw.size() && raw[j] == '"') {
      for (++j; j < raw.size() && raw[j] != '"'; ++j) {
        if (raw[j] == '\\' && j + 1 < raw.size()) ++j;
        value += raw[j];
      }
      i = raw.find(';', j);
    } else {
      i = raw.find(';', j);
      value =
          std::string(text::trim(raw.substr(j, i == std::string_view::npos ? raw.npos : i - j)));
    }
    // The first of two equal parameters is kept, the reverse of readHeader, where the later field
    // wins.
    if (!name.empty() && !out.params.contains(name)) out.params.emplace(name, std::move(value));
  }
  return out;
}

// Tries the plain name first, then the extended form and last the numbered pieces.
std::string Structured::param(std::string_view name) const {
  const std::string key(name);
  if (auto it = params.find(key); it != params.end()) return decodeHeaderValue(it->second);
  if (auto it = params.find(key + "*"); it != params.end()) {
    auto [charset, text] = extended(it->second);
    return toUtf8(percentDecoded(text), charset);
  }
  // Continuations: name*0, name*1*, … in order; the first encoded piece names the charset.
  std::string bytes;
  std::string charset = "utf-8";
  bool found = false;
  // Counts up from 0 and stops at the first missing number, so the order in the field does not
  // matter. With name*0*=UTF-8''a%20 and name*1=b the result is "a b".
  for (int n = 0; n < 100; ++n) {
    const std::string piece = key + "*" + std::to_string(n);
    if (auto it = params.find(piece); it != params.end()) {
      bytes += it->second;
    } else if (auto enc = params.find(piece + "*"); enc != params.end()) {
      std::string_view v = enc->second;
      // Only piece 0 carries the charset prefix; a quote character in a later piece is plain text.
      if (n == 0) std::tie(charset, v) = extended(v);
      bytes += percentDecoded(v);
    } else {
      break;
    }
    found = true;
  }
  // The conversion waits until the pieces are joined, since a multi-byte character may be split
  // between two of them.
  return found ? toUtf8(bytes, charset) : std::string();
}

}  // namespace tarvel::files::detail
