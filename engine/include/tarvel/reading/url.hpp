#pragma once
// A small address parser with the browser's preprocessing (outer blanks and controls trimmed,
// tabs and line breaks dropped, "\" as "/" for web addresses), enough to judge received links:
// scheme, host, path and query, and relative resolution against a base.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::reading {

struct Url {
  std::string scheme;  // lower case, without ":"
  bool hasAuthority = false;
  std::string host;  // lower case, without port or user info
  std::string authority;
  std::string path;
  std::string query;  // with its "?", or empty
  std::string fragment;  // with its "#", or empty
  [[nodiscard]] std::string href() const;
};

// Null when `input` is relative and there is no usable base, or has no valid scheme.
std::optional<Url> parseUrl(std::string_view input, const Url* base = nullptr);

// Tabs and line breaks removed and outer blanks/controls trimmed, as a browser reads an address.
std::string cleanAddress(std::string_view input);

}  // namespace tarvel::reading
