#pragma once
// Lower case with a way back: where each byte of the lower-cased text came from in the original.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::search::detail {

struct Folded {
  std::string text;
  // origin[k]: the byte of the original at which the character that made byte k starts;
  // origin[text.size()] is the original's size.
  std::vector<std::size_t> origin;
};

Folded fold(std::string_view s);

// [from, to) widened by `before` UTF-16 units in front and `after` behind, within s, never
// splitting a character.
std::pair<std::size_t, std::size_t> window(std::string_view s, std::size_t from, std::size_t to,
                                           std::size_t before, std::size_t after);

}  // namespace tarvel::search::detail
