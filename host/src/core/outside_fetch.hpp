#pragma once
// Requests to outside services on behalf of the interface: https only (plain http to this machine
// in test builds),
// never to the program's own service, no cookies, limited in size and time.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/http_fetch.hpp"

namespace tarvel::host {

struct OutsidePolicy {
  std::string service_origin;  // the program's own service, e.g. "http://localhost:8787"
  std::size_t max_bytes = 5 * 1024 * 1024;
  long timeout_ms = 20000;
  int max_redirects = 5;
  bool allow_loopback_http = false;  // test builds: local stand-ins of outside services
};

// Why `url` may not be requested, or nullopt when it may.
std::optional<std::string> outside_refusal(const std::string& url, const OutsidePolicy& policy);

// Builds the request from the command's arguments {url, method?, headers?, body?}; an error text
// when they are unusable.
std::variant<HttpRequest, std::string> outside_request(const nlohmann::json& args, const OutsidePolicy& policy);

// Runs the request, following redirects only to addresses the policy allows. Answers
// {status, headers, body} (non-2xx included) or an error text. Blocking.
std::variant<nlohmann::json, std::string> outside_fetch(HttpRequest request, const OutsidePolicy& policy);

}  // namespace tarvel::host
