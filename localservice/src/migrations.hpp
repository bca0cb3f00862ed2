// The schema, as an ordered list of steps. A step is never edited once released: add a new one.
#pragma once

#include <span>

namespace tarvel::ls {

std::span<const char* const> migrations();

}  // namespace tarvel::ls
