#pragma once
#include <string>
#include <vector>

namespace tarvel::host {

// Name of the message handler and of the isolated script world that alone can reach it.
inline constexpr const char* kBridgeHandler = "tarvel";
inline constexpr const char* kBridgeWorld = "tarvel-bridge";

// Runs in the isolated world of the top frame: relays calls from the page to the host.
std::string bridge_world_script();

// Runs in the page of the top frame: the page object `window.__TARVEL_HOST__` (only on the
// allowed origins) and the link-click rule.
std::string page_script(const std::vector<std::string>& allowed_origins, const std::string& service_origin);

}  // namespace tarvel::host
