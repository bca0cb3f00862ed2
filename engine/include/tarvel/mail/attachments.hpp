#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvel::mail {

// Standard base64 with padding, as attachments travel to the service and into stored drafts.
std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace tarvel::mail
