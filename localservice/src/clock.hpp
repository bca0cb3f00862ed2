// Wall-clock helpers: milliseconds since the epoch and the one ISO form written to records.
#pragma once

#include <cstdint>
#include <string>

namespace tarvel::ls {

std::int64_t nowMs();
// "2026-01-31T09:05:00.000Z"
std::string isoTime(std::int64_t ms);

}  // namespace tarvel::ls
