/*
 * Splits an address into scheme, host and port and builds a comparable origin from them. parse_url
 * cuts views of the input from left to right and returns early, with the fields found so far, when
 * the scheme is invalid or no authority follows. origin_of relies on it, so spellings that differ
 * in letter case or in an explicit default port give the same text.
 */
#include "core/url.hpp"

#include <algorithm>
#include <cctype>

namespace tarvel::host {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

UrlParts parse_url(std::string_view url) {
  UrlParts parts;
  auto colon = url.find(':');
  if (colon == std::string_view::npos || !is_scheme(url.substr(0, colon))) return parts;
  parts.scheme = lower(url.substr(0, colon));
  auto rest = url.substr(colon + 1);
  // Browsers read a backslash as a slash in web addresses; so must the rule that guards them.
  const bool web = parts.scheme == "http" || parts.scheme == "https";
  auto is_slash = [web](char c) { return c == '/' || (web && c == '\\'); };
  // An address such as mailto:someone returns here with its scheme set, an empty host and port -1.
  if (rest.size() < 2 || !is_slash(rest[0]) || !is_slash(rest[1])) return parts;
  rest.remove_prefix(2);
  size_t end = 0;
  while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
  auto authority = rest.substr(0, end);
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  // An IPv6 host contains colons, so its port is sought after the bracket: [::1]:8080 gives ::1
  // and 8080.
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    host = authority.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      port = authority.substr(close + 2);
  } else if (auto c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  parts.host = lower(host);
  // The five-digit limit keeps std::stoi within int; other text leaves the port at -1.
  if (!port.empty() && port.size() <= 5 &&
      std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
    parts.port = std::stoi(std::string(port));
  return parts;
}

std::string origin_of(std::string_view url) {
  auto p = parse_url(url);
  if (p.scheme.empty() || p.host.empty()) return "null";
  std::string origin = p.scheme + "://" + p.host;
  const bool default_port = (p.scheme == "http" && p.port == 80) || (p.scheme == "https" && p.port == 443);
  if (p.port >= 0 && !default_port) origin += ":" + std::to_string(p.port);
  return origin;
}

}  // namespace tarvel::host
