/*
 * Turns a command's JSON arguments into an HTTP request, runs it and turns the response back into
 * JSON. outside_request checks the method, headers and body but not whether the address is
 * allowed. That rule is outside_refusal, which outside_fetch hands to http_fetch_checked as a
 * callback. No state is kept between calls: the limits and the service's origin arrive with the
 * policy.
 */
#include "core/outside_fetch.hpp"

#include "core/url.hpp"

#include <algorithm>
#include <cctype>
#include <set>

namespace tarvel::host {

using json = nlohmann::json;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Accepts the characters HTTP allows in method and header names. A space, colon or line break
// fails, so a name cannot end early or start another header line.
bool token(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// JSON text must be valid UTF-8; other bytes become U+FFFD.
std::string valid_utf8(const std::string& in) {
  // By default nlohmann's dump() throws on invalid UTF-8, so response text is repaired here before
  // it goes into JSON.
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation byte such
    // as 0x80 fits no pattern and gets 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= in.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
    if (ok && len == 2) ok = c >= 0xC2;
    if (ok && len == 3) {
      unsigned char c1 = static_cast<unsigned char>(in[i + 1]);
      // After E0, a byte below A0 would be an overlong form; after ED, one from A0 up would encode
      // a surrogate.
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && len == 4) {
      unsigned char c1 = static_cast<unsigned char>(in[i + 1]);
      // Nothing above U+10FFFF is allowed, which is F4 8F BF BF.
      ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      // Only one byte is skipped, so valid text right after a broken sequence survives: E2 82 41
      // becomes two U+FFFD and "A".
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> outside_refusal(const std::string& url, const OutsidePolicy& policy) {
  auto u = parse_http_url(url);
  if (!u) {
    auto scheme = parse_url(url).scheme;
    if (!scheme.empty() && scheme != "http" && scheme != "https") return insecure_address(url, policy.allow_loopback_http);
    return "\"" + url + "\" is not a valid address";
  }
  if (auto why = insecure_address(url, policy.allow_loopback_http)) return why;
  if (auto own = parse_http_url(policy.service_origin)) {
    // On this computer several programs share a host name, so there the port decides.
    bool same_host = u->host == own->host || (is_loopback_host(u->host) && is_loopback_host(own->host));
    // With the service on loopback port 8787, another loopback name on 8787 is refused while port
    // 9000 passes. For other hosts the port does not matter.
    if (same_host && (!is_loopback_host(u->host) || u->port == own->port))
      return "requests to the Tarvel service do not go through this command: \"" + url + "\"";
  }
  return std::nullopt;
}

std::variant<HttpRequest, std::string> outside_request(const json& args, const OutsidePolicy& policy) {
  HttpRequest req;
  req.url = args.at("url").get<std::string>();
  req.max_bytes = policy.max_bytes;
  req.timeout_ms = policy.timeout_ms;
  if (auto m = args.find("method"); m != args.end() && !m->is_null()) {
    if (!m->is_string() || !token(m->get<std::string>())) return std::string("invalid method");
    req.method = m->get<std::string>();
    std::transform(req.method.begin(), req.method.end(), req.method.begin(), [](unsigned char c) { return std::toupper(c); });
  }
  // Kept in lower case because the lookup lowers the given name first. A caller's own length or
  // framing header could contradict the body that is really sent.
  static const std::set<std::string> refused{"cookie", "cookie2", "host", "content-length", "transfer-encoding", "connection"};
  if (auto h = args.find("headers"); h != args.end() && !h->is_null()) {
    if (!h->is_object()) return std::string("headers must be an object of texts");
    for (const auto& [name, value] : h->items()) {
      if (!value.is_string() || !token(name)) return "invalid header \"" + name + "\"";
      auto v = value.get<std::string>();
      if (v.find_first_of("\r\n") != std::string::npos || v.find('\0') != std::string::npos)
        return "invalid value for header \"" + name + "\"";
      if (refused.contains(lower(name))) return "the header \"" + name + "\" may not be set";
      req.headers.emplace_back(name, v);
    }
  }
  if (auto b = args.find("body"); b != args.end() && !b->is_null()) {
    if (!b->is_string()) return std::string("body must be a text");
    req.body = b->get<std::string>();
    if (req.body->size() > policy.max_bytes) return std::string("the request body is too large");
  }
  return req;
}

std::variant<json, std::string> outside_fetch(HttpRequest req, const OutsidePolicy& policy) {
  auto result = http_fetch_checked(
      std::move(req), [&policy](const std::string& url) { return outside_refusal(url, policy); }, policy.max_redirects);
  if (auto* e = std::get_if<HttpError>(&result)) return e->message;
  auto& r = std::get<HttpResponse>(result);
  json headers = json::object();
  for (const auto& [name, value] : r.headers) {
    if (name == "set-cookie" || name == "set-cookie2") continue;  // cookies are never kept or shown
    std::string v = valid_utf8(value);
    // Repeated headers are joined as HTTP lists: "a" and "b" become "a, b".
    if (headers.contains(name)) headers[name] = headers[name].get<std::string>() + ", " + v;
    else headers[name] = v;
  }
  return json{{"status", r.status}, {"url", r.url}, {"headers", headers}, {"body", valid_utf8(r.body)}};
}

}  // namespace tarvel::host
