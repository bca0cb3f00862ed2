#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::ids {

// prefix + "-" + ms, then "-" + random when random is not empty. The caller supplies the clock
// and the random base-36 characters; anything else in `random` is refused.
Result<std::string> makeClientId(std::string_view prefix, std::int64_t ms, std::string_view random);

}  // namespace tarvel::ids
