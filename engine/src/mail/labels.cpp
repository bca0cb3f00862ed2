/*
 * Tests whether a label lies in a path of labels and collects the special markers from a set, with
 * case-sensitive comparisons.
 */
#include "tarvel/mail/labels.hpp"

namespace tarvel::mail {

bool labelUnder(std::string_view label, std::string_view path) {
  // "vip/family" lies under "vip" but "vipers" does not. The size test keeps the index of the
  // slash in range.
  return label == path ||
         (label.size() > path.size() && label.starts_with(path) && label[path.size()] == '/');
}

LabelMarkers labelMarkers(const std::vector<std::string>& labels) {
  LabelMarkers m;
  for (const auto& l : labels) {
    if (l == "newsletter")
      m.newsletter = true;
    else if (l == "automated")
      m.automated = true;
    else if (labelUnder(l, "vip"))
      m.vip = true;
    else if (l == "draft")
      m.draft = true;
    else if (l == "SENT")
      m.sent = true;
    else if (l == "scheduled")
      m.scheduled = true;
  }
  return m;
}

}  // namespace tarvel::mail
