#include "mail/label_rules.hpp"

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
  return label == "SENT" || label == "draft" || label == "scheduled";
}

}  // namespace tarvel::ls::mail
