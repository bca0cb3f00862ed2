#pragma once
// HTTP(S) exchanges through libcurl, with limits. Blocking: call them from a worker thread.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvel::host {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;
  std::size_t max_bytes = 5 * 1024 * 1024;
  long timeout_ms = 20000;
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names lower-cased, in the order received (last response only)
  std::string body;
  std::string redirect_url;  // the absolute Location of a 3xx answer (redirects are never followed here)
  std::string url;           // the address that gave this answer (after redirects)
};

struct HttpError {
  std::string message;
};

std::variant<HttpResponse, HttpError> http_fetch(const HttpRequest& request);

// What libcurl makes of an address: scheme and host lower-cased, port filled in.
struct ParsedUrl {
  std::string scheme, host;
  int port = 0;
};
std::optional<ParsedUrl> parse_http_url(const std::string& url);

// localhost, 127.x.x.x and ::1.
bool is_loopback_host(const std::string& host);

// Why `url` is no https address, or nullopt when it is. Plain http to this computer passes only
// with `allow_loopback_http` (test builds).
std::optional<std::string> insecure_address(const std::string& url, bool allow_loopback_http);

// Asked about every address of an exchange, the first and each redirect target: why it may not be
// requested, or nullopt.
using UrlCheck = std::function<std::optional<std::string>(const std::string& url)>;

// Follows up to `max_redirects` redirects itself, asking `refusal` about each address first. A
// redirect from https to plain http is always refused, and `Authorization` never follows a
// redirect to another origin.
std::variant<HttpResponse, HttpError> http_fetch_checked(HttpRequest request, const UrlCheck& refusal,
                                                         int max_redirects = 5);

}  // namespace tarvel::host
