/*
 * Lowers text for matching while noting where its bytes came from, and widens a byte range by some
 * context. Positions are byte offsets; the context limits count UTF-16 units.
 */
#include "fold.hpp"

#include "tarvel/text/utf.hpp"

namespace tarvel::search::detail {

Folded fold(std::string_view s) {
  Folded out;
  out.text.reserve(s.size());
  out.origin.reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.text += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      out.origin.push_back(i++);
      continue;
    }
    const auto cp = text::codePointAt(s, i);
    const auto lower = text::toLower(s.substr(i, cp.len));
    out.text += lower;
    // Lowering can change the byte count, so each lowered byte points to the start of its source
    // character: "Éa" gets origins 0, 0, 2 and the end entry 3.
    out.origin.insert(out.origin.end(), lower.size(), i);
    i += cp.len;
  }
  // The extra entry lets a match that ends at the end of the text be mapped back.
  out.origin.push_back(s.size());
  return out;
}

// `from` and `to` must lie on character starts.
std::pair<std::size_t, std::size_t> window(std::string_view s, std::size_t from, std::size_t to,
                                           std::size_t before, std::size_t after) {
  // Code point starts, to step backwards without splitting a character.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < from; i += text::codePointAt(s, i).len) starts.push_back(i);
  std::size_t units = 0;
  std::size_t begin = from;
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const auto cp = text::codePointAt(s, *it);
    const std::size_t w = cp.cp >= 0x10000 ? 2 : 1;
    // Stops before a character that does not fit whole: with one unit left, a character of two
    // units is left out.
    if (units + w > before) break;
    units += w;
    begin = *it;
  }
  units = 0;
  std::size_t end = to;
  while (end < s.size()) {
    const auto cp = text::codePointAt(s, end);
    const std::size_t w = cp.cp >= 0x10000 ? 2 : 1;
    if (units + w > after) break;
    units += w;
    end += cp.len;
  }
  return {begin, end};
}

}  // namespace tarvel::search::detail
