// The one label normaliser: what a typed label becomes as a stored path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::ls::mail {

// Trimmed, lower case (Unicode-aware), without leading or trailing "/", every run of white space
// as "-", and only letters, digits, "/", "_" and "-" kept (letters and digits of any script, so
// "privé" stays "privé"). Nothing when nothing is left or the text is not UTF-8.
std::optional<std::string> normaliseLabel(std::string_view typed);

// Markers the mail itself carries; a user cannot add or remove them as labels.
bool isSystemLabel(std::string_view label);

}  // namespace tarvel::ls::mail
