#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::ids {

// prefix + "-" + ms, then "-" + random when random is not empty. The caller supplies the clock
// and the random base-36 characters; anything else in `random` is refused.
Result<std::string> makeClientId(std::string_view prefix, std::int64_t ms, std::string_view random);

// How many random characters a new record's id carries.
inline constexpr std::size_t kRandomLength = 4;
// makeClientId for a new record: `random` must be exactly kRandomLength base-36 characters.
Result<std::string> newClientId(std::string_view prefix, std::int64_t ms, std::string_view random);

}  // namespace tarvel::ids
