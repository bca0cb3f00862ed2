#pragma once
// Text placed into HTML: the one escape every producer of mail and page markup uses.

#include <string>
#include <string_view>

namespace tarvel::text {

// &, <, > and " as entities: safe in element content and in double-quoted attribute values.
std::string escapeHtml(std::string_view s);

}  // namespace tarvel::text
