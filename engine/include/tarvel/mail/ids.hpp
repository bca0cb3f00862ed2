#pragma once

#include <optional>
#include <string_view>

#include "tarvel/mail/model.hpp"

namespace tarvel::mail {

// The connection id inside a service id ("gmail:<connection>:<own id>"); none for local drafts,
// other kinds, or ids without two colons or with an empty connection segment.
std::optional<std::string_view> connectionIdOf(std::string_view id);

bool isLocalDraftThreadId(const ThreadId& id);

}  // namespace tarvel::mail
