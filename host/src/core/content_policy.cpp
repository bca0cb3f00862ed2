#include "core/content_policy.hpp"

namespace tarvel::host {

std::string content_security_policy(const std::string& service_origin) {
  return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: https:; connect-src 'self' " +
         service_origin + "; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";
}

}  // namespace tarvel::host
