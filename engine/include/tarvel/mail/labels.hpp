#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::mail {

// A label lies under a path when it equals the path or starts with the path and "/".
bool labelUnder(std::string_view label, std::string_view path);

// The markers among a message's labels that the client treats specially (exact, case-sensitive).
struct LabelMarkers {
  bool newsletter = false;
  bool automated = false;
  bool vip = false;  // "vip" or anything under "vip/"
  bool draft = false;
  bool sent = false;  // "SENT"
  bool scheduled = false;

  [[nodiscard]] bool bulk() const { return newsletter || automated; }
  friend bool operator==(const LabelMarkers&, const LabelMarkers&) = default;
};

LabelMarkers labelMarkers(const std::vector<std::string>& labels);

}  // namespace tarvel::mail
