/*
 * Escapes ampersands, angle brackets and double quotes for HTML text and double-quoted attribute
 * values; single quotes pass unchanged.
 */
#include "tarvel/text/html.hpp"

namespace tarvel::text {

std::string escapeHtml(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace tarvel::text
