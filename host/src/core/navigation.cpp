/*
 * Decides which addresses the web view loads itself, which go to the system's handler and which
 * are dropped, and trims mailto addresses to a fixed set of fields. The decisions rest on the
 * scheme and host that parse_url finds.
 */
#include "core/navigation.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/app_info.hpp"
#include "core/url.hpp"

namespace tarvel::host {

NavigationAction decide_navigation(std::string_view url) {
  auto p = parse_url(url);
  if (p.scheme.empty()) return NavigationAction::allow;
  // This web view cannot show mail and phone addresses: left to it, it would replace the
  // interface with an error page. The system's handler takes them, as other web views do.
  if (p.scheme == "mailto" || p.scheme == "tel") return NavigationAction::open_external;
  // Other schemes, like addresses without one, are left to the web view.
  if (p.scheme != "http" && p.scheme != "https") return NavigationAction::allow;
  if (p.host == "localhost" || p.host == "127.0.0.1" || p.host == "0.0.0.0" || p.host == kAppHost)
    return NavigationAction::allow;
  return NavigationAction::open_external;
}

// Never answers allow: a new window either becomes an external opening or does not happen.
NavigationAction decide_new_window(std::string_view url) {
  return opener_allows(url) ? NavigationAction::open_external : NavigationAction::ignore;
}

// Web addresses need a host; mailto and tel have none to check.
bool opener_allows(std::string_view url) {
  auto scheme = parse_url(url).scheme;
  if (scheme == "http" || scheme == "https") return !parse_url(url).host.empty();
  return scheme == "mailto" || scheme == "tel";
}

namespace {

std::string decoded_lower(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a percent sign with two hex digits after it is decoded, so stoi cannot fail;
    // "%53ubject" becomes "subject". A broken sequence is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::string mailto_passed_on(std::string_view url) {
  if (parse_url(url).scheme != "mailto") return std::string(url);
  // The fragment goes first, so it cannot end up in the last field.
  url = url.substr(0, url.find('#'));
  auto q = url.find('?');
  std::string out(url.substr(0, q));
  if (q == std::string_view::npos) return out;
  static constexpr std::array<std::string_view, 5> kept{"to", "cc", "bcc", "subject", "body"};
  // Stays '?' until a field is kept, so an address that loses all its fields has no stray '?' at
  // the end.
  char separator = '?';
  std::string_view query = url.substr(q + 1);
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view field = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // The name is decoded only for the comparison, and the field is passed on as written.
    // "mailto:x?Subject=Hi&attach=f&body=Yo#z" becomes "mailto:x?Subject=Hi&body=Yo".
    std::string name = decoded_lower(field.substr(0, field.find('=')));
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) continue;
    out += separator;
    out += field;
    separator = '&';
  }
  return out;
}

}  // namespace tarvel::host
