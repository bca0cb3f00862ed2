#pragma once
// One HTTP(S) exchange through libcurl, with limits. Blocking: call it from a worker thread.
#include <cstddef>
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
  bool follow_redirects = false;  // when false, a redirect comes back as the answer
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names lower-cased, in the order received (last response only)
  std::string body;
  std::string redirect_url;  // the absolute Location of a 3xx answer, when not followed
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

}  // namespace tarvel::host
