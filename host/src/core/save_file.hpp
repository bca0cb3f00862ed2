#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::host {

// Writes `bytes` to `path` through a temporary file beside it that is renamed over the target,
// so a failed write leaves any old file untouched. An existing file keeps its permission bits;
// a symbolic link is followed. Returns the system's error text on failure.
std::optional<std::string> save_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tarvel::host
