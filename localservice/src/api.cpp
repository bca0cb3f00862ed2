/*
 * Turns a method and path into a route with its parameters, and gives handlers small helpers for
 * reading requests and reporting errors. Paths are compared segment by segment with the registered
 * patterns, in order of registration, and the first with a fitting method wins. When only the
 * method is wrong, the result lists the methods that would do, except for operator routes.
 */
#include "api.hpp"

#include <algorithm>

namespace tarvel::ls {

// The code and field keys appear only when set, so a client should test for their presence.
json ApiError::body() const {
  json out = {{"error", what()}};
  if (!code_.empty()) out["code"] = code_;
  if (!field_.empty()) out["field"] = field_;
  return out;
}

// Tells an absent name (nullopt) from an empty value (an empty string).
std::optional<std::string> ApiRequest::queryValue(const std::string& name) const {
  auto it = query.find(name);
  if (it == query.end()) return std::nullopt;
  return it->second;
}

// Compares exactly, so the name must be passed in lower case. A missing header and an empty one
// look the same.
std::string ApiRequest::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

namespace {

std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The "<=" yields a last empty segment after a trailing slash, so "/users/" gives "", "users",
  // "" and differs from "/users". The views point into the path, which must outlive them.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool matchPattern(std::string_view pattern, std::string_view path,
                  std::map<std::string, std::string>& params) {
  auto want = segments(pattern);
  auto got = segments(path);
  if (want.size() != got.size()) return false;
  std::map<std::string, std::string> found;
  for (size_t i = 0; i < want.size(); ++i) {
    if (!want[i].empty() && want[i][0] == ':') {
      // A parameter needs a value: "/admin/users/" does not match "/admin/users/:id".
      if (got[i].empty()) return false;
      found.emplace(std::string(want[i].substr(1)), std::string(got[i]));
    } else if (want[i] != got[i]) {
      return false;
    }
  }
  // Set only on a full match, so a failed attempt leaves the caller's map as it was.
  params = std::move(found);
  return true;
}

}  // namespace

void Router::add(Route route) {
  for (const auto& r : routes_) {
    // Compares the pattern text only. "/a/:id" and "/a/me" may both be added, and the one added
    // first then gets "/a/me".
    if (r.method == route.method && r.pattern == route.pattern) {
      throw std::logic_error("route registered twice: " + route.method + " " + route.pattern);
    }
  }
  routes_.push_back(std::move(route));
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
  Match out;
  // HEAD is answered by the GET route, as HTTP expects.
  std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
  for (const auto& route : routes_) {
    std::map<std::string, std::string> params;
    if (!matchPattern(route.pattern, path, params)) continue;
    if (route.method == wanted) {
      // Points into routes_, so adding a route later can invalidate it; register the routes before
      // matching.
      out.route = &route;
      out.params = std::move(params);
      return out;
    }
    // The operators' routes tell a wrong method nothing: such a request is as unknown as any path.
    if (route.pattern.rfind("/admin/", 0) == 0) continue;
    out.pathKnown = true;
    // Several patterns can fit one path, so each method is listed once.
    if (std::find(out.allowedMethods.begin(), out.allowedMethods.end(), route.method) ==
        out.allowedMethods.end()) {
      out.allowedMethods.push_back(route.method);
    }
  }
  return out;
}

namespace errors {
// These build the error and leave throwing it to the caller.
ApiError notSignedIn() { return {401, "Niet ingelogd", "UNAUTHORIZED"}; }
ApiError notFound() { return {404, "Niet gevonden", "NOT_FOUND"}; }
ApiError methodNotAllowed() { return {405, "Methode niet toegestaan", "METHOD_NOT_ALLOWED"}; }
ApiError badJson() { return {400, "Ongeldige JSON in het verzoek", "BAD_JSON"}; }
ApiError notAnObject() { return {400, "Het verzoek moet een JSON-object zijn", "BAD_JSON"}; }
ApiError invalidInput(std::string message) { return {400, std::move(message), "INVALID_INPUT"}; }
ApiError foreignOrigin() {
  return {403, "Dit verzoek komt van een andere website en is geweigerd.", "FORBIDDEN_ORIGIN"};
}
ApiError unsupportedMediaType() {
  return {415, "Stuur de gegevens als JSON (Content-Type: application/json).",
          "UNSUPPORTED_MEDIA_TYPE"};
}
ApiError internal() { return {500, "Er ging iets mis in de lokale service.", "INTERNAL"}; }
}  // namespace errors

}  // namespace tarvel::ls
