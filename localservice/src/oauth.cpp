/*
 * Issues and redeems the single-use grants of the OAuth start, and vets the address the browser
 * returns to afterwards. Tickets and states share one table and one issue/redeem pair, told apart
 * by their kind, so one cannot be redeemed as the other. A return address is reduced to its
 * origin, compared with the allowed origins, and has its path resolved before the API check. The
 * connection's parameters are then added by a separate step that does no checking of its own.
 */
#include "oauth.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "crypto.hpp"

namespace tarvel::ls {

std::string OAuthGrants::issueTicket(const OAuthGrant& grant) {
  return issue("ticket", grant, kTicketLifetime);
}

std::string OAuthGrants::issueState(const OAuthGrant& grant) {
  return issue("state", grant, kStateLifetime);
}

std::optional<OAuthGrant> OAuthGrants::redeemTicket(const std::string& token,
                                                    const std::string& provider) {
  return redeem("ticket", token, provider);
}

std::optional<OAuthGrant> OAuthGrants::redeemState(const std::string& token,
                                                   const std::string& provider) {
  return redeem("state", token, provider);
}

std::string OAuthGrants::issue(const char* kind, const OAuthGrant& grant,
                               std::chrono::milliseconds lifetime) {
  // The plain token exists just here and in the caller's hands; the row stores its hash, so a lost
  // token cannot be read back from the database.
  std::string token = randomToken();
  db_.write([&](Database& db) {
    // Expiry is kept as absolute milliseconds: a ticket issued at 1000000 has expires_at 1120000.
    // Redeeming needs expires_at > now, so at exactly 1120000 it is already refused, matching the
    // <= of the cleanup.
    std::int64_t now = clock_.nowMs();
    // Spent and expired grants are of no further use.
    db.prepare("DELETE FROM oauth_grants WHERE expires_at <= ? OR used_at IS NOT NULL", now).run();
    db.prepare(
          "INSERT INTO oauth_grants (token_hash, kind, user_id, provider, months, return_to, "
          "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
          tokenHash(token), kind, grant.userId, grant.provider, grant.months, grant.returnTo,
          now + lifetime.count())
        .run();
  });
  return token;
}

std::optional<OAuthGrant> OAuthGrants::redeem(const char* kind, const std::string& token,
                                              const std::string& provider) {
  if (token.empty()) return std::nullopt;
  std::string hash = tokenHash(token);
  return db_.write([&](Database& db) -> std::optional<OAuthGrant> {
    std::int64_t now = clock_.nowMs();
    // Checking and spending in one statement makes a second use fail even when two requests race.
    db.prepare(
          "UPDATE oauth_grants SET used_at = ? WHERE token_hash = ? AND kind = ? AND "
          "provider = ? AND used_at IS NULL AND expires_at > ?",
          now, hash, kind, provider, now)
        .run();
    // No row changed means unknown, spent, expired, or of another kind or provider; the caller
    // cannot tell which. A try with the wrong provider changes nothing, so the token stays usable
    // for the right one.
    if (db.changes() != 1) return std::nullopt;
    auto q = db.prepare(
        "SELECT user_id, provider, months, return_to FROM oauth_grants "
        "WHERE token_hash = ?",
        hash);
    if (!q.step()) return std::nullopt;
    OAuthGrant grant{q.integer(0), q.text(1), std::nullopt, q.optionalText(3)};
    // A NULL months must stay an empty optional, distinct from a stored 0.
    if (!q.isNull(2)) grant.months = static_cast<int>(q.integer(2));
    return grant;
  });
}

namespace {

bool safeAddressChar(unsigned char c) {
  // Printable ASCII without the characters that end or split an address in HTML or a header.
  return c > 0x20 && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\' &&
         c != '`' && c != '{' && c != '}' && c != '|' && c != '^';
}

// Must list every name that withConnectedParams appends, or repeated round trips would pile up
// duplicates.
const char* kReturnParams[] = {"mail_connected", "provider", "connectionId"};

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Browsers read "%2e" as a dot in a path segment too.
bool isDot(std::string_view segment) {
  std::string s = lowerAscii(segment);
  return s == "." || s == "%2e";
}

// Covers each mix of plain and encoded dots; lowering the case first makes "%2E" match as well.
bool isDoubleDot(std::string_view segment) {
  std::string s = lowerAscii(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The path a browser will ask for: "." and ".." segments resolved (path starts with "/").
std::string withoutDotSegments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 1;
  // The <= lets a path that ends in "/" yield one last empty segment, which keeps its trailing
  // slash: "/a/" gives "a" and "", joined again as "/a/".
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string_view segment = path.substr(start, end - start);
    bool last = end == path.size();
    if (isDoubleDot(segment)) {
      // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
      if (!out.empty()) out.pop_back();
      // A final dot segment names a directory, so an empty segment is added for the slash:
      // "/a/b/.." becomes "/a/".
      if (last) out.emplace_back();
    } else if (isDot(segment)) {
      if (last) out.emplace_back();
    } else {
      out.push_back(segment);
    }
    start = end + 1;
  }
  std::string joined;
  for (auto segment : out) joined += "/" + std::string(segment);
  return joined.empty() ? "/" : joined;
}

std::string percentDecoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Decodes a single pass: the output is not scanned again, so "%2561" gives "%61" and not "a".
    // An incomplete or non-hex escape is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The service decodes the path before routing, so "/%61pi/" is the API too.
bool isApiPath(std::string_view path) {
  std::string decoded = percentDecoded(path);
  // The slash in the prefix keeps "/apix" from counting as the API.
  return decoded == "/api" || decoded.rfind("/api/", 0) == 0;
}

}  // namespace

std::optional<std::string> originOf(std::string_view address) {
  // The whole address is checked, not just the host, because allowedReturnAddress also passes on
  // its path, query and fragment.
  if (!std::all_of(address.begin(), address.end(),
                   [](char c) { return safeAddressChar(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  std::string scheme(address.substr(0, schemeEnd));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = address.substr(schemeEnd + 3);
  // The authority ends at the first of "/", "?" or "#" and keeps its port, so origins match only
  // with the same port text; a default port is neither added nor removed.
  std::string authority(rest.substr(0, rest.find_first_of("/?#")));
  // Text before an "@" is user info and the real host follows it, so an allowed host could
  // otherwise be shown in front of a different one.
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  std::transform(authority.begin(), authority.end(), authority.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme + "://" + authority;
}

std::optional<std::string> allowedReturnAddress(std::string_view address,
                                                const std::vector<std::string>& allowedOrigins) {
  auto origin = originOf(address);
  if (!origin ||
      std::find(allowedOrigins.begin(), allowedOrigins.end(), *origin) == allowedOrigins.end()) {
    return std::nullopt;
  }
  std::string_view after = address.substr(address.find("://") + 3);
  // With no "/", "?" or "#" the find gives npos, and min turns that into an empty rest; the next
  // line then makes it "/", and "?x" becomes "/?x".
  std::string rest(after.substr(std::min(after.size(), after.find_first_of("/?#"))));
  if (rest.empty() || rest[0] != '/') rest = "/" + rest;
  size_t pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  // Checked as the browser will resolve it, so "/x/../api/" cannot slip through.
  std::string path = withoutDotSegments(std::string_view(rest).substr(0, pathEnd));
  // The service's own API is no interface address.
  if (isApiPath(path)) return std::nullopt;
  // Rebuilt from the lowercased origin and the resolved path, so the path returned is the one that
  // was checked. Query and fragment are passed on unchanged.
  return *origin + path + rest.substr(pathEnd);
}

std::string withConnectedParams(const std::string& address, const std::string& provider,
                                const std::string& connectionId) {
  // The fragment is split off first, so a "?" inside it is not taken for the start of the query.
  // For provider outlook and id c1, "/p?provider=gmail&x=1#f" becomes
  // "/p?x=1&mail_connected=1&provider=outlook&connectionId=c1#f".
  size_t hash = address.find('#');
  std::string fragment = hash == std::string::npos ? "" : address.substr(hash);
  std::string base = address.substr(0, hash);
  size_t question = base.find('?');
  std::string path = base.substr(0, question);
  std::string query = question == std::string::npos ? "" : base.substr(question + 1);

  // Drop an earlier round trip's parameters so the new ones are the only ones.
  std::string kept;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    std::string key = pair.substr(0, pair.find('='));
    bool ours = std::any_of(std::begin(kReturnParams), std::end(kReturnParams),
                            [&](const char* name) { return key == name; });
    // Empty pairs, as in "a=1&&b=2", are dropped along with the old parameters; the others keep
    // their order.
    if (!pair.empty() && !ours) kept += (kept.empty() ? "" : "&") + pair;
    start = end + 1;
  }
  kept += (kept.empty() ? "" : "&") + std::string("mail_connected=1&provider=") + provider +
          "&connectionId=" + connectionId;
  return path + "?" + kept + fragment;
}

}  // namespace tarvel::ls
