#pragma once
// Failures every reader of files may give, worded once.

#include <cstddef>

#include "tarvel/result.hpp"

namespace tarvel::files::detail {

// corrupt: compressed data that does not inflate.
Error corruptData();
// too_large: inflating would pass `limit` bytes.
Error tooLarge(std::size_t limit);
// too_large: the file itself is past kMaxFileBytes.
Error fileTooLarge();

}  // namespace tarvel::files::detail
