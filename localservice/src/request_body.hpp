// Turning a request's body into the JSON object handlers read, within the limits every route
// shares: a size the API needs, a nesting budget, and text that is valid UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "api.hpp"

namespace tarvel::ls {

// The largest body an API request may carry; a send carries its attachments and gets more.
inline constexpr size_t kMaxJsonBodyBytes = 1024 * 1024;
// The largest sent message: its attachments' bytes together, and so each file.
inline constexpr size_t kMaxMessageBytes = 25 * 1024 * 1024;
// Such a message in base64 (4 characters per 3 bytes) with room for the rest of the request.
inline constexpr size_t kMaxSendBodyBytes = kMaxMessageBytes / 3 * 4 + 4 * 1024 * 1024;
inline constexpr std::string_view kSendPath = "/api/mail/send";
// Deeper nesting is refused before parsing; the API's own bodies stay far below it.
inline constexpr size_t kMaxJsonDepth = 64;

// Whether arrays and objects nest deeper than `limit` (strings are skipped).
bool nestsDeeperThan(std::string_view json, size_t limit);

// An empty or blank body is an empty object. Throws ApiError 400 otherwise when the body is not
// a JSON object, nests too deep or is not UTF-8.
json parseJsonBody(std::string_view body);
// application/x-www-form-urlencoded fields as strings. Throws ApiError 400 on invalid UTF-8.
json parseFormBody(std::string_view body);

// Whether a Content-Type names this media type, ignoring case and parameters.
bool isMediaType(std::string_view contentType, std::string_view type);

}  // namespace tarvel::ls
