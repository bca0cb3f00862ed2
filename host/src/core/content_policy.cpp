/*
 * Extends a policy text with one more permitted connection target; an empty origin leaves it
 * unchanged.
 */
#include "core/content_policy.hpp"

#include "content_policy_text.hpp"

namespace tarvel::host {

std::string_view built_in_policy() { return generated::kContentPolicy; }

std::string content_security_policy(std::string_view base, const std::string& service_origin) {
  std::string policy(base);
  if (service_origin.empty()) return policy;
  auto at = policy.find("connect-src");
  // An explicit connect-src replaces the default-src fallback for connections, so 'self' has to be
  // named again here.
  if (at == std::string::npos) return policy + "; connect-src 'self' " + service_origin;
  auto end = policy.find(';', at);
  policy.insert(end == std::string::npos ? policy.size() : end, " " + service_origin);
  return policy;
}

}  // namespace tarvel::host
