/*
 * Extracts the visible text of a PPTX presentation, slide by slide. slideTexts opens the file as a
 * ZIP archive, picks the entries whose names fit a slide, sorts them by number and unpacks each
 * one. The XML is searched for text elements with plain string searches instead of a parser, and
 * decodeXmlEntities resolves the references in their contents. An archive error, a file without
 * slides or a slide that fails to unpack ends the call with an error.
 */
#include "tarvel/files/pptx.hpp"

#include <algorithm>
#include <optional>

#include "tarvel/files/charset.hpp"
#include "tarvel/files/limits.hpp"
#include "tarvel/files/zip.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::files {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number N of ppt/slides/slideN.xml (any case), as its digits without leading zeros.
std::optional<std::string> slideNumber(std::string_view name) {
  static constexpr std::string_view kPrefix = "ppt/slides/slide";
  static constexpr std::string_view kSuffix = ".xml";
  // Requires at least one character between prefix and suffix, and keeps the lengths computed
  // below from going under zero.
  if (name.size() <= kPrefix.size() + kSuffix.size()) return std::nullopt;
  // Only `a` is folded to lower case, so `b` must already be lower case.
  const auto lowerEq = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return (x >= 'A' && x <= 'Z' ? x + 32 : x) == y; });
  };
  if (!lowerEq(name.substr(0, kPrefix.size()), kPrefix) ||
      !lowerEq(name.substr(name.size() - kSuffix.size()), kSuffix)) {
    return std::nullopt;
  }
  std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // "ppt/slides/slide007.xml" gives "7". The number stays text, so a very long one cannot
  // overflow.
  return std::string(digits);
}

// A numeric reference's code point, when it names a character.
std::optional<char32_t> reference(std::string_view body) {
  const bool hex = !body.empty() && (body[0] == 'x' || body[0] == 'X');
  std::string_view digits = hex ? body.substr(1) : body;
  // Eight digits fit in 32 bits in either base, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t cp = 0;
  for (char c : digits) {
    int v = isDigit(c) ? c - '0' : -1;
    if (hex && v < 0) {
      const char l = static_cast<char>(c | 0x20);
      v = l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    }
    if (v < 0) return std::nullopt;
    cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
  }
  // Zero, surrogates and values beyond the Unicode range name no character. The caller then leaves
  // the reference as written.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(cp);
}

// The contents of every <a:t> element of one slide.
std::vector<std::string> texts(std::string_view xml) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = xml.find("<a:t", at)) != std::string_view::npos) {
    at += 4;
    // Here and at the two later breaks, XML that stops halfway ends the search, and the texts
    // found so far are returned.
    if (at >= xml.size()) break;
    const char next = xml[at];
    if (next != '>' && next != '/' && next != ' ' && next != '\t' && next != '\r' && next != '\n') {
      continue;  // <a:tab>, <a:tbl>, …
    }
    const std::size_t open = xml.find('>', at);
    if (open == std::string_view::npos) break;
    // An empty element has no closing tag. Searching for one would swallow the next element's
    // text.
    if (xml[open - 1] == '/') continue;  // <a:t/>
    const std::size_t close = xml.find("</a:t>", open + 1);
    if (close == std::string_view::npos) break;
    // Trimming comes after decoding, so blanks written as references are removed too. Elements
    // with only blanks are left out.
    std::string t(text::trim(decodeXmlEntities(xml.substr(open + 1, close - open - 1))));
    if (!t.empty()) out.push_back(std::move(t));
    at = close + 6;
  }
  return out;
}

}  // namespace

std::string decodeXmlEntities(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"amp", '&'}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t semi = s[i] == '&' ? s.find(';', i + 1) : std::string_view::npos;
    // No reference handled here is longer than 12 characters, so an "&" whose ";" lies further
    // away is ordinary text.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += s[i];
      continue;
    }
    const std::string_view body = s.substr(i + 1, semi - i - 1);
    std::optional<char32_t> cp;
    if (!body.empty() && body[0] == '#') {
      cp = reference(body.substr(1));
    } else {
      for (const auto& [name, c] : kNamed) {
        if (body == name) cp = static_cast<char32_t>(c);
      }
    }
    // An unknown reference keeps its "&", and the rest follows as normal characters.
    if (!cp) {
      out += s[i];
      continue;
    }
    text::appendUtf8(*cp, out);
    // Continues after the ";", so decoded output is not decoded again: "&amp;lt;" becomes "&lt;"
    // and not "<".
    i = semi;
  }
  return out;
}

Result<std::vector<std::vector<std::string>>> slideTexts(ByteView file) {
  auto archive = readZip(file);
  if (!archive) return archive.error();
  // The pointers refer to entries owned by `archive`, which must stay alive and unchanged until
  // the last slide is unpacked.
  std::vector<std::pair<std::string, const ZipEntry*>> slides;
  for (const auto& e : archive.value().entries) {
    if (auto n = slideNumber(e.name)) slides.emplace_back(std::move(*n), &e);
  }
  if (slides.empty()) {
    return Error{"no_slides", "Geen slides gevonden in dit PPTX-bestand."};
  }
  std::stable_sort(slides.begin(), slides.end(), [](const auto& a, const auto& b) {
    // Without leading zeros a shorter number is a smaller one, so "9" comes before "10", and equal
    // lengths compare as text. The stable sort keeps entries with the same number in archive
    // order.
    return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
  });
  // A single variable is handed to each extractEntry call, instead of a fresh limit per slide.
  std::size_t budget = kMaxInflatedBytes;
  std::vector<std::vector<std::string>> out;
  for (const auto& [number, entry] : slides) {
    auto xml = extractEntry(file, *entry, budget);
    if (!xml) return xml.error();
    // A slide without text still adds an empty list, so positions in the result follow the sorted
    // slides. Gaps in the numbering are not filled.
    out.push_back(texts(validUtf8(xml.value())));
  }
  return out;
}

}  // namespace tarvel::files
