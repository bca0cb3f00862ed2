#pragma once

#include <vector>

#include "tarvel/mail/model.hpp"
#include "tarvel/result.hpp"

namespace tarvel::mail {

inline constexpr std::size_t kSnippetLength = 200;

// Builds a thread's summary from its messages, ordered by time (times in any accepted ISO form
// compare as the instants they name; unreadable times compare as text). From `existing` it keeps
// the subject, aiSummary, isMuted, id, accountId, folder and userActionType. Fails on no messages.
Result<Thread> threadSummary(const std::vector<Message>& messages,
                             const Thread* existing = nullptr);

}  // namespace tarvel::mail
