#pragma once
// Reminders: the states a reminder moves through, reading the stored list, and merging the
// service's copies with the local ones. Reminders are wire records (JSON objects).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/result.hpp"

namespace tarvel::reminders {

inline constexpr const char* kIllegalTransition = "IllegalReminderTransition";
inline constexpr const char* kSeedPrefix = "rem-seed-";

bool isSeed(std::string_view id);
// "pending" or "returned".
bool isActive(std::string_view state);
bool isCancelled(std::string_view state);
bool isState(std::string_view state);

// A copy in state `to`, stamped `updatedAt` = now; cancelling records when and why, restoring
// clears both. Refused with kIllegalTransition unless the table of legal moves holds the change
// (and, when a reason is given, with that reason).
Result<nlohmann::json> transition(const nlohmann::json& reminder, std::string_view to,
                                  const std::optional<std::string>& reason,
                                  std::string_view nowIso);

// The stored list text: usable entries that are not demo seeds; `dropped` counts the others.
struct Loaded {
  std::vector<nlohmann::json> reminders;
  std::size_t dropped = 0;
};
Loaded readStored(std::string_view text);

// The local list merged with the service's answer. Seeds go; for a reminder both hold, the copy
// changed last wins; without both change times a local active copy outlives a cancelled server
// copy. Local copies that won are to be sent back.
struct Hydrated {
  std::vector<nlohmann::json> reminders;
  std::vector<nlohmann::json> sendBack;
};
Hydrated hydrate(const std::vector<nlohmann::json>& local, const nlohmann::json& serverBody);

// After a thread moved away, its active automatic reminders are cancelled: archive and spam as
// removed by the user, trash as deleted mail. Answers the changed reminders.
enum class Move { Archive, Spam, Trash };
std::vector<nlohmann::json> cancelForMove(const std::vector<nlohmann::json>& reminders,
                                          std::string_view threadId, Move move,
                                          std::string_view nowIso);

}  // namespace tarvel::reminders
