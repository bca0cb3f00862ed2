/*
 * Splits an address into scheme, authority, host, path, query and fragment, and resolves relative
 * text against a base. parseUrl cleans the text and branches on whether it starts with a scheme;
 * readAuthority and splitRest then fill the Url, and removeDots tidies paths. A query keeps its
 * "?" and a fragment its "#", so href can join the parts without adding separators, and an empty
 * string there means the part was absent.
 */
#include "tarvel/reading/url.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tarvel::reading {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Compares exact text, so the scheme must already be in lower case, as parseUrl makes it.
bool isSpecial(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" ||
         scheme == "wss" || scheme == "file";
}

// The scheme's length including ":", or 0 when the text starts with none.
std::size_t schemeLength(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ':') return i + 1;
    // A character that no scheme may hold ends the scan, so the colon in "a/b:c" does not turn
    // "a/b" into a scheme.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// Backslashes count as slashes before the query in web addresses.
void slashes(std::string& s) {
  // npos is the largest size, so min picks whichever mark comes first; with neither present the
  // clamp to s.size() covers the whole text. "a\b?c\d" becomes "a/b?c\d".
  const auto end = std::min(s.find('?'), s.find('#'));
  std::replace(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(end, s.size())), '\\',
               '/');
}

// Keeps segments on a stack and lets ".." pop one: "/a/b/../c" gives "/a/c". The result starts
// with "/" even for an empty path.
std::string removeDots(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = path.empty() || path[0] != '/' ? 0 : 1;
  bool trailing = false;
  // "<=" also reads the empty segment after a final slash, which keeps "/a/" from shrinking to
  // "/a".
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const auto seg = path.substr(start, end - start);
    const std::string l = lower(seg);
    trailing = false;
    if (l == "." || l == "%2e") {
      trailing = true;
    } else if (l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e") {
      // A ".." above the root is dropped rather than refused.
      if (!out.empty()) out.pop_back();
      trailing = true;
    } else {
      out.push_back(seg);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& seg : out) result += "/" + std::string(seg);
  // A path ending in a dot segment names a directory, so "/a/b/.." gives "/a/" with its slash.
  if (trailing || result.empty()) result += "/";
  return result;
}

// Splits "path?query#fragment" into the three parts of `url`.
void splitRest(std::string_view rest, Url& url) {
  // The fragment is cut off first, because a "?" after "#" belongs to the fragment: "a#b?c" has no
  // query.
  const auto hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash));
    rest = rest.substr(0, hash);
  }
  const auto question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = std::string(rest.substr(question));
    rest = rest.substr(0, question);
  }
  url.path = std::string(rest);
}

// Reads "//authority..." (the slashes already skipped): false for a web address without host.
bool readAuthority(std::string_view s, Url& url) {
  const auto end = s.find_first_of("/?#");
  const auto authority = s.substr(0, end == std::string_view::npos ? s.size() : end);
  url.hasAuthority = true;
  url.authority = lower(authority);
  // This view points into url.authority, which must stay unchanged until the host is copied out
  // below.
  auto host = std::string_view(url.authority);
  // User information ends at the last "@": "user@host:80" leaves "host:80" here and "host" after
  // the port is cut.
  if (const auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
  // A bracketed host holds colons itself, so it ends at "]" and not at the first colon: "[::1]:80"
  // gives "[::1]".
  if (!host.empty() && host[0] == '[') {
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size()
                                                                     : host.find(']') + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  url.host = std::string(host);
  if (url.host.empty() && isSpecial(url.scheme) && url.scheme != "file") return false;
  splitRest(end == std::string_view::npos ? std::string_view() : s.substr(end), url);
  // Dot removal also turns an empty path into "/".
  if (isSpecial(url.scheme)) url.path = removeDots(url.path);
  return true;
}

}  // namespace

std::string cleanAddress(std::string_view input) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (auto i = begin; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out.push_back(input[i]);
  return out;
}

std::string Url::href() const {
  return scheme + ":" + (hasAuthority ? "//" + authority : std::string()) + path + query +
         fragment;
}

// Text with a scheme stands on its own, apart from the same-scheme case below; other text needs a
// base. Gives nullopt when there is no base, when a web address lacks a host, or when the base
// cannot carry the relative text.
std::optional<Url> parseUrl(std::string_view input, const Url* base) {
  std::string s = cleanAddress(input);
  Url url;
  const auto schemeLen = schemeLength(s);
  if (schemeLen > 0) {
    url.scheme = lower(std::string_view(s).substr(0, schemeLen - 1));
    std::string rest = s.substr(schemeLen);
    if (isSpecial(url.scheme)) {
      slashes(rest);
      // "http:page" beside an http base is relative to it, as browsers read it.
      if (base && base->scheme == url.scheme && (rest.empty() || rest[0] != '/'))
        return parseUrl(rest, base);
      const auto skip = rest.find_first_not_of('/');
      if (!readAuthority(std::string_view(rest).substr(std::min(skip, rest.size())), url))
        return std::nullopt;
      return url;
    }
    if (rest.rfind("//", 0) == 0) {
      if (!readAuthority(std::string_view(rest).substr(2), url)) return std::nullopt;
      return url;
    }
    splitRest(rest, url);
    return url;
  }
  if (!base) return std::nullopt;
  if (isSpecial(base->scheme)) slashes(s);
  url.scheme = base->scheme;
  // "//host/x" takes only the scheme from the base.
  if (s.rfind("//", 0) == 0) {
    if (!readAuthority(std::string_view(s).substr(2), url)) return std::nullopt;
    return url;
  }
  // An address like "mailto:x" has nothing to resolve against.
  if (!base->hasAuthority && !(s.size() > 0 && s[0] == '#')) return std::nullopt;
  url.hasAuthority = base->hasAuthority;
  url.authority = base->authority;
  url.host = base->host;
  Url rel;
  splitRest(s, rel);
  // The path is empty only when s is empty or starts with "#" or "?", so this block returns in
  // those cases and rel.path[0] below has a character to read. An empty s or "#x" keeps the base's
  // query, while "?q" replaces it.
  if (rel.path.empty()) {
    url.path = base->path;
    url.query = s.empty() || s[0] == '#' ? base->query : rel.query;
    if (s.empty() || s[0] == '#' || s[0] == '?') {
      url.fragment = rel.fragment;
      if (s.size() > 0 && s[0] == '?') url.query = rel.query;
      return url;
    }
  }
  if (rel.path[0] == '/') {
    url.path = removeDots(rel.path);
  } else {
    // The base's last segment gives way to the relative path: "../c" against "/a/b" becomes
    // "/a/../c" and then "/c".
    const auto slash = base->path.rfind('/');
    const std::string dir = slash == std::string::npos ? "/" : base->path.substr(0, slash + 1);
    url.path = removeDots(dir + rel.path);
  }
  url.query = rel.query;
  url.fragment = rel.fragment;
  return url;
}

}  // namespace tarvel::reading
