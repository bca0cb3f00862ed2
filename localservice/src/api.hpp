// The API layer's own request/response types and the route table. Handlers never see the HTTP
// library, so route files stay cheap to compile and easy to test.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvel::ls {

using json = nlohmann::json;

// A failure a handler reports to the caller: the status, a Dutch text the interface can show,
// optionally a stable code, and for a bad request field the field's path.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string message, std::string code = {}, std::string field = {})
      : std::runtime_error(std::move(message)),
        status_(status),
        code_(std::move(code)),
        field_(std::move(field)) {}
  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& field() const { return field_; }
  json body() const;

 private:
  int status_;
  std::string code_;
  std::string field_;
};

struct Session {
  std::int64_t userId = 0;
  std::string tokenHash;
};

struct ApiRequest {
  std::string method;                         // "GET", "POST", ...
  std::string path;                           // below /api, e.g. "/users/me"
  std::map<std::string, std::string> params;  // from ":name" segments of the route pattern
  std::multimap<std::string, std::string> query;
  json body = json::object();                 // always an object; form fields become strings
  std::map<std::string, std::string> headers; // names lower-cased
  std::string clientAddress;                  // the peer's IP address
  std::optional<Session> session;
  std::vector<std::string> presentedTokens;   // bearer and cookie tokens as sent, for sign-out

  const std::string& param(const std::string& name) const { return params.at(name); }
  std::optional<std::string> queryValue(const std::string& name) const;
  std::string header(const std::string& lowerName) const;
};

struct ApiResponse {
  ApiResponse() = default;
  ApiResponse(int status, json body, std::vector<std::string> setCookies = {})
      : status(status), body(std::move(body)), setCookies(std::move(setCookies)) {}

  int status = 200;
  json body = json::object();
  std::vector<std::string> setCookies;  // full Set-Cookie values
  // The few addresses a browser visits itself (the OAuth start) answer a page or a redirect.
  std::optional<std::string> html;
  std::string location;
  std::vector<std::pair<std::string, std::string>> headers;
  // A file sent as it is (an attachment), with its type; headers above say how to show it.
  std::optional<std::string> file;
  std::string fileType;
  // The answer stays open as this user's change stream (server-sent events), for as long as the
  // session that opened it (its token hash).
  std::optional<std::int64_t> eventStreamFor;
  std::string eventStreamSession;
};

using ApiHandler = std::function<ApiResponse(const ApiRequest&)>;

struct Route {
  std::string method;
  std::string pattern;  // "/users/me", "/auth/connections/by-id/:id"
  bool needsSession = false;
  ApiHandler handler;
  // The session may also come as ?access_token=: an EventSource cannot send headers.
  bool tokenInQuery = false;
  // Takes a form body (the service's own pages) as well as JSON.
  bool formBody = false;
};

class Router {
 public:
  void add(Route route);

  struct Match {
    const Route* route = nullptr;
    std::map<std::string, std::string> params;
    bool pathKnown = false;  // some route has this path, but not for this method
    std::vector<std::string> allowedMethods;
  };
  Match match(std::string_view method, std::string_view path) const;

 private:
  std::vector<Route> routes_;
};

// The common errors, so every route answers them the same way.
namespace errors {
ApiError notSignedIn();
ApiError notFound();
ApiError methodNotAllowed();
ApiError badJson();
ApiError notAnObject();
ApiError invalidInput(std::string message);
ApiError foreignOrigin();
ApiError unsupportedMediaType();
ApiError internal();
}  // namespace errors

}  // namespace tarvel::ls
