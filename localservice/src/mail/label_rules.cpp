#include "mail/label_rules.hpp"

#include <cctype>

#include "tarvel/labels/labels.hpp"
#include "text_rules.hpp"

namespace tarvel::ls::mail {

// The engine's normaliser, so that a path typed in the interface, sent here and synced back is
// the same path everywhere.
std::optional<std::string> normaliseLabel(std::string_view typed) {
  if (!isValidUtf8(typed)) return std::nullopt;
  return tarvel::labels::normalize(typed);
}

bool isSystemLabel(std::string_view label) {
  std::string lower(label);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "sent" || lower == "draft" || lower == "scheduled";
}

}  // namespace tarvel::ls::mail
