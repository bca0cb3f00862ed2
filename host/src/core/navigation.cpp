#include "core/navigation.hpp"

#include "core/app_info.hpp"
#include "core/url.hpp"

namespace tarvel::host {

NavigationAction decide_navigation(std::string_view url) {
  auto p = parse_url(url);
  if (p.scheme.empty()) return NavigationAction::allow;
  // This web view cannot show mail and phone addresses: left to it, it would replace the
  // interface with an error page. The system's handler takes them, as other web views do.
  if (p.scheme == "mailto" || p.scheme == "tel") return NavigationAction::open_external;
  if (p.scheme != "http" && p.scheme != "https") return NavigationAction::allow;
  if (p.host == "localhost" || p.host == "127.0.0.1" || p.host == "0.0.0.0" || p.host == kAppHost)
    return NavigationAction::allow;
  return NavigationAction::open_external;
}

NavigationAction decide_new_window(std::string_view url) {
  return opener_allows(url) ? NavigationAction::open_external : NavigationAction::ignore;
}

bool opener_allows(std::string_view url) {
  auto scheme = parse_url(url).scheme;
  if (scheme == "http" || scheme == "https") return !parse_url(url).host.empty();
  return scheme == "mailto" || scheme == "tel";
}

}  // namespace tarvel::host
