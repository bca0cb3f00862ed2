#pragma once
#include <string_view>

namespace tarvel::host {

// Content type served for a file path, chosen by its extension (case-insensitive).
std::string_view content_type_for(std::string_view path);

}  // namespace tarvel::host
