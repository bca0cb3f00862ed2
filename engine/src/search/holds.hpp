#pragma once
// One condition against one prepared thread; shared by the matcher and the index.

#include <cstdint>
#include <optional>

#include "tarvel/search/match.hpp"

namespace tarvel::search::detail {

// Whether the condition holds (ignoring its negation), or nothing when the data it needs is not
// known or its value means nothing here.
std::optional<bool> holds(const Prepared& doc, const Condition& condition, std::int64_t now);

}  // namespace tarvel::search::detail
