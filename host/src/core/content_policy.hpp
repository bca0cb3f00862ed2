#pragma once
#include <string>

namespace tarvel::host {

// The Content-Security-Policy the interface is served with: its own files only, WebAssembly for
// the engine, inline style attributes, images from anywhere secure, requests to the service only.
// The local service sends the same policy for the web deployment.
std::string content_security_policy(const std::string& service_origin);

}  // namespace tarvel::host
