// The one label normaliser: what a typed label becomes as a stored path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::ls::mail {

// The engine's label normaliser (" Werk / Klant " → "werk-/-klant"); nothing when nothing is left
// or the text is not UTF-8.
std::optional<std::string> normaliseLabel(std::string_view typed);

// Markers the mail itself carries ("SENT", "draft", "scheduled", in any letter case); a user
// cannot add or remove them as labels. Ask it of the normalised path: "Draft/" is the marker too.
bool isSystemLabel(std::string_view label);

}  // namespace tarvel::ls::mail
