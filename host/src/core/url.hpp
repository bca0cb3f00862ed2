#pragma once
#include <string>
#include <string_view>

namespace tarvel::host {

// The parts of an address the host makes decisions on. Scheme and host are lower-cased.
struct UrlParts {
  std::string scheme;  // empty when the address has none
  std::string host;    // without user info, port or IPv6 brackets
  int port = -1;       // -1 when absent
};

UrlParts parse_url(std::string_view url);

// "scheme://host[:port]" for hierarchical addresses, "null" when there is no host.
std::string origin_of(std::string_view url);

}  // namespace tarvel::host
