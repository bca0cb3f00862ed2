#pragma once
// Failure texts shown to the user, with Outlook's throttling turned into a calm notice.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::mail {

// The Dutch notice for an Outlook throttling error text, or nothing for any other text.
std::optional<std::string> throttleMessage(std::string_view text);

// The throttle notice, else the trimmed message when not empty, else the fallback.
std::string errorText(std::string_view message, std::string_view fallback);

}  // namespace tarvel::mail
