// Checks on request bodies. Each failure is an ApiError 400 with a Dutch text for the form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api.hpp"

namespace tarvel::ls {

// Shorthands of BodyReader for a top-level text field.
// A member that must be a string. Missing, null or another type → the given error text.
std::string requireString(const json& body, const char* key, const std::string& missingMessage);
// A member that may be absent or null; when present it must be a string.
std::optional<std::string> optionalString(const json& body, const char* key,
                                          const std::string& wrongTypeMessage);

std::string trim(std::string_view text);
bool looksLikeEmail(std::string_view address);
// Text typed for a name or an address: well-formed UTF-8 without hidden controls.
bool isPlainText(std::string_view text);
// The trimmed address in its composed form; nothing when it is no plain-text address.
std::optional<std::string> normalisedAddress(std::string_view text);
// Length in Unicode code points (invalid UTF-8 bytes count one each).
size_t codePointLength(std::string_view text);

}  // namespace tarvel::ls
