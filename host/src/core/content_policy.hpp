#pragma once
#include <string>
#include <string_view>

namespace tarvel::host {

// The interface's Content-Security-Policy as the web deployment sends it (web/content-security-
// policy.txt, read at build time), with the service origin added to connect-src: in the window the
// interface is served from this program, so the service is another origin.
std::string content_security_policy(std::string_view base_policy, const std::string& service_origin);

// The policy the build read from the interface's policy file (a strict built-in one without it).
std::string_view built_in_policy();

}  // namespace tarvel::host
