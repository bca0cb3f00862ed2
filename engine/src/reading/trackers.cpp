// Tracker detection on the raw text, the pixel-tag pass and the tracking-address test.
#include <algorithm>
#include <array>
#include <cctype>

#include "tarvel/reading/render.hpp"
#include "tarvel/reading/url.hpp"

namespace tarvel::reading {
namespace {

using namespace std::string_view_literals;

// Bulk-mail and analytics services whose names in a mail count as a tracker, and "pixel.".
constexpr std::array kCountedDomains{
    "mailchimp.com"sv,  "list-manage.com"sv, "campaign-archive.com"sv, "mailgun.org"sv,
    "sendgrid.net"sv,   "mandrillapp.com"sv, "sparkpostmail.com"sv,    "amazonses.com"sv,
    "mailtrack.io"sv,   "mixpanel.com"sv,    "segment.io"sv,           "klaviyo.com"sv,
    "hs-analytics.net"sv, "pixel."sv};

// Matched anywhere in the lower-cased host name, not only at its start, so a short entry added
// here reaches widely. Entries must be lower case.
constexpr std::array kTrackingHosts{
    // Generic parts of tracking host names.
    "beacon"sv, "track."sv, "tracking."sv, "open."sv, "click."sv, "pixel."sv, "analytics"sv,
    "mkt"sv, "links."sv, "ses-track."sv, "sib-event-track"sv, "hubspotemail"sv,
    // Services' own hosts.
    "sendgrid.net"sv, "mailgun.org"sv, "mailchimp.com"sv, "list-manage.com"sv,
    "mandrillapp.com"sv, "sparkpostmail.com"sv, "mailtrack.io"sv, "mixpanel.com"sv,
    "segment.io"sv, "sendibt3.com"sv, "klaviyomail.com"sv, "click.linkedin.com"sv,
    "email.linkedin.com"sv, "lnkd.in"sv, "newsletter.linear.app"sv, "awstrack.me"sv};

// Looked for in path and query joined together. An entry ending in "?" matches only where the
// query begins right after that part.
constexpr std::array kTrackingPaths{"/track/"sv, "/tracking/"sv, "/click?"sv, "/click/"sv,
                                    "/open?"sv,  "/opens?"sv,    "/pixel"sv,  "/beacon"sv,
                                    "/wf/open"sv, "/wf/click"sv, "/oo/"sv,    "/c?"sv,
                                    "/r/"sv,     "/u/"sv,        "/e/"sv};

// Used for counting links in raw text, where addresses aren't parsed. "?utm_" matches only when
// such a parameter comes first in the query.
constexpr std::array kLinkFragments{"/track/"sv, "/click?"sv, "/open?"sv, "/pixel?"sv,
                                    "?utm_"sv,   "/c?"sv,     "/r/"sv};

// Keeps the length unchanged, so offsets in the lowered copy also hold for the original. imgTags
// and stripPixelTags depend on that.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns the size of `s` when only spaces remain; callers compare with it before reading a
// character.
std::size_t skipSpaces(std::string_view s, std::size_t i) {
  while (i < s.size() && space(s[i])) ++i;
  return i;
}

// `tag` is one <img ...> in lower case, from "<img" to its ">".
bool pixelBySize(std::string_view tag) {
  // One dimension of 1 is enough. Names are found anywhere in the tag, but only those followed by
  // "=" count, which leaves "width:" inside a style to pixelByStyle.
  for (auto name : {"width"sv, "height"sv}) {
    for (auto at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
      auto i = skipSpaces(tag, at + name.size());
      if (i >= tag.size() || tag[i] != '=') continue;
      i = skipSpaces(tag, i + 1);
      const auto value = tag.substr(i);
      if (value.rfind("\"1\"", 0) == 0 || value.rfind("'1'", 0) == 0) return true;
      // An unquoted 1 must end there: "width=1 " and "width=1>" count, "width=10" doesn't.
      if (value.size() >= 2 && value[0] == '1' && (space(value[1]) || value[1] == '/' || value[1] == '>'))
        return true;
    }
  }
  return false;
}

// Looks for a width or height of 1px inside a quoted style value. Style attributes without quotes
// are passed over.
bool pixelByStyle(std::string_view tag) {
  for (auto at = tag.find("style"); at != std::string_view::npos; at = tag.find("style", at + 1)) {
    auto i = skipSpaces(tag, at + 5);
    if (i >= tag.size() || tag[i] != '=') continue;
    i = skipSpaces(tag, i + 1);
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    // The value runs to the next quote of either kind.
    const auto end = tag.find_first_of("\"'", i + 1);
    if (end == std::string_view::npos) continue;
    const auto style = tag.substr(i + 1, end - i - 1);
    for (auto name : {"width"sv, "height"sv}) {
      for (auto p = style.find(name); p != std::string_view::npos; p = style.find(name, p + 1)) {
        auto j = skipSpaces(style, p + name.size());
        if (j >= style.size() || style[j] != ':') continue;
        j = skipSpaces(style, j + 1);
        // Only the start is compared, so "1px" and "1px;" match while "11px" and "10px" don't.
        if (style.substr(j).rfind("1px", 0) == 0) return true;
      }
    }
  }
  return false;
}

// Offsets refer to the text given to imgTags. Both flags can be true for one tag.
struct ImgTag {
  std::size_t begin, end;  // end: one past ">"
  bool bySize, byStyle;
};

// Lists the <img> tags in text order and without overlap, which stripPixelTags needs to copy the
// pieces in between.
std::vector<ImgTag> imgTags(std::string_view html) {
  const std::string l = lower(html);
  std::vector<ImgTag> out;
  for (auto at = l.find("<img"); at != std::string::npos; at = l.find("<img", at + 1)) {
    const auto close = l.find('>', at);
    // A last tag without ">" is not listed, so it is neither counted nor removed.
    if (close == std::string::npos) break;
    // A view into the local `l`; it is used only for the two tests and must not be stored in
    // ImgTag.
    const std::string_view tag(l.data() + at, close + 1 - at);
    out.push_back({at, close + 1, pixelBySize(tag), pixelByStyle(tag)});
    // The search resumes from the end of this tag, so a second "<img" before the same ">" gives no
    // extra entry.
    at = close;
  }
  return out;
}

bool addressChar(char c) {
  return !space(c) && c != '"' && c != '\'' && c != '<' && c != '>';
}

int trackingLinks(std::string_view lowered) {
  int count = 0;
  std::size_t i = 0;
  while ((i = lowered.find("http", i)) != std::string_view::npos) {
    std::size_t start = i + 4;
    if (start < lowered.size() && lowered[start] == 's') ++start;
    if (lowered.substr(start, 3) != "://") {
      i = start;
      continue;
    }
    std::size_t end = start + 3;
    while (end < lowered.size() && addressChar(lowered[end])) ++end;
    // At least one address character before the telling fragment.
    const auto body = lowered.substr(start + 4, end > start + 4 ? end - start - 4 : 0);
    if (std::any_of(kLinkFragments.begin(), kLinkFragments.end(),
                    [&](auto f) { return body.find(f) != std::string_view::npos; }))
      ++count;
    // Continues behind the whole address, so another address embedded in its query isn't counted
    // again.
    i = end;
  }
  return count;
}

}  // namespace

TrackerReport trackerReport(std::string_view html, std::string_view text) {
  std::string joined(html);
  // The line break keeps the end of the HTML and the start of the text from running together into
  // one address or name.
  joined += '\n';
  joined += text;
  TrackerReport report;
  for (const auto& tag : imgTags(joined)) report.count += int(tag.bySize) + int(tag.byStyle);
  const std::string l = lower(joined);
  report.count += trackingLinks(l);
  for (auto domain : kCountedDomains) {
    if (l.find(domain) == std::string::npos) continue;
    ++report.count;
    report.domains.emplace_back(domain);
  }
  return report;
}

// Copies the original text, case included, and leaves out each tag that either pixel test flags.
// `from` marks where the next piece to keep begins.
std::string stripPixelTags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::size_t from = 0;
  for (const auto& tag : imgTags(html)) {
    if (!tag.bySize && !tag.byStyle) continue;
    out.append(html.substr(from, tag.begin - from));
    from = tag.end;
  }
  // The remainder after the last removed tag, or the whole input if none was removed.
  out.append(html.substr(from));
  return out;
}

bool isTrackingUrl(std::string_view address) {
  // Lets relative addresses be parsed too: "/track/a.gif" gets this host and is then caught by its
  // path. The host must contain none of the kTrackingHosts parts, or every relative address would
  // count as tracking.
  static const Url dummy = *parseUrl("https://dummy.invalid/");
  const auto url = parseUrl(address, &dummy);
  // An address that can't be parsed is reported as not tracking.
  if (!url) return false;
  const std::string host = lower(url->host);
  // A match on the host suffices; the path is examined only when the host says nothing.
  if (std::any_of(kTrackingHosts.begin(), kTrackingHosts.end(),
                  [&](auto f) { return host.find(f) != std::string::npos; }))
    return true;
  // The query counts too: several of the telling parts end in "?".
  const std::string path = lower(url->path + url->query);
  return std::any_of(kTrackingPaths.begin(), kTrackingPaths.end(),
                     [&](auto f) { return path.find(f) != std::string::npos; });
}

}  // namespace tarvel::reading
