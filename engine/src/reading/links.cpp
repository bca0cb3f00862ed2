// Links and the base address of received HTML.
#include <array>
#include <cctype>

#include "tarvel/reading/render.hpp"
#include "tarvel/reading/url.hpp"

namespace tarvel::reading {
namespace {

using namespace std::string_view_literals;

// Scheme names without the colon, which hasDangerousScheme checks separately. Entries must be
// lower case, as startsWithNoCase lowers only the address.
constexpr std::array kDangerous{"javascript"sv, "data"sv, "vbscript"sv, "cid"sv, "mid"sv};
// Applied in normaliseHref only to addresses resolved against a base.
constexpr std::array kAccepted{"http"sv, "https"sv, "mailto"sv, "tel"sv, "sms"sv, "ftp"sv};

// `prefix` must be given in lower case; a capital in it would never match.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool isWeb(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::optional<Url> absoluteWeb(std::string_view href) {
  auto url = parseUrl(href);
  if (!url || !isWeb(url->scheme)) return std::nullopt;
  return url;
}

}  // namespace

// The colon must follow directly, so "data:text/html" is refused while "database.html" passes.
bool hasDangerousScheme(std::string_view href) {
  // Read as the browser would: "java\tscript:" is "javascript:".
  const std::string clean = cleanAddress(href);
  for (auto scheme : kDangerous) {
    if (startsWithNoCase(clean, scheme) && clean.size() > scheme.size() &&
        clean[scheme.size()] == ':')
      return true;
  }
  return false;
}

std::optional<std::string> normaliseHref(std::string_view href,
                                         const std::optional<std::string>& base) {
  const std::string value = cleanAddress(href);
  if (value.empty() || value == "#" || hasDangerousScheme(value)) return std::nullopt;
  if (startsWithNoCase(value, "http://") || startsWithNoCase(value, "https://")) return value;
  if (value.rfind("//", 0) == 0) return "https:" + value;
  if (startsWithNoCase(value, "www.")) return "https://" + value;
  // Whatever is left, relative paths included, needs a usable http or https base.
  if (!base) return std::nullopt;
  const auto baseUrl = absoluteWeb(*base);
  if (!baseUrl) return std::nullopt;
  const auto resolved = parseUrl(value, &*baseUrl);
  if (!resolved) return std::nullopt;
  bool accepted = false;
  // An address with its own scheme keeps it despite the base, so the result is checked against the
  // list.
  for (auto scheme : kAccepted) accepted = accepted || resolved->scheme == scheme;
  if (!accepted) return std::nullopt;
  return resolved->href();
}

// Only an absolute http or https address can serve as a base. The cleaned text is returned, not
// the parsed form.
std::optional<std::string> acceptBase(std::string_view href) {
  const std::string value = cleanAddress(href);
  if (value.empty() || hasDangerousScheme(value) || !absoluteWeb(value)) return std::nullopt;
  return value;
}

// Finds the base address without an HTML parser. The first <base> with a readable href decides: if
// acceptBase refuses that value, later tags aren't tried.
std::optional<std::string> baseFromText(std::string_view html) {
  // Lowered byte by byte, so positions found here are equally valid in `html`, from which the
  // value is read with its case intact.
  std::string lowered(html);
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto at = lowered.find("<base"); at != std::string::npos; at = lowered.find("<base", at + 1)) {
    const auto after = at + 5;
    if (after < lowered.size() && std::isalnum(static_cast<unsigned char>(lowered[after])))
      continue;  // <basefont> and the like
    const auto close = lowered.find('>', at);
    // A tag that is never closed runs to the end of the text.
    const auto tagEnd = close == std::string::npos ? lowered.size() : close;
    auto h = lowered.find("href", after);
    for (; h != std::string::npos && h < tagEnd; h = lowered.find("href", h + 1)) {
      auto i = h + 4;
      while (i < tagEnd && std::isspace(static_cast<unsigned char>(lowered[i]))) ++i;
      // Here "href" is not followed by "=", so look for the next one in the same tag.
      if (i >= tagEnd || lowered[i] != '=') continue;
      ++i;
      while (i < tagEnd && std::isspace(static_cast<unsigned char>(lowered[i]))) ++i;
      if (i >= tagEnd) break;
      std::size_t begin = i, end;
      if (html[i] == '"' || html[i] == '\'') {
        begin = i + 1;
        // The closing quote is sought in the whole text, not just up to `tagEnd`, because a quoted
        // value may itself contain ">".
        end = html.find(html[i], begin);
        // Without a closing quote the value has no end; leave this tag and go on to the next
        // <base>.
        if (end == std::string_view::npos) break;
      } else {
        end = begin;
        while (end < tagEnd && !std::isspace(static_cast<unsigned char>(html[end]))) ++end;
      }
      return acceptBase(html.substr(begin, end - begin));
    }
  }
  return std::nullopt;
}

}  // namespace tarvel::reading
