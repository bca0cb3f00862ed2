#pragma once
// The rules of triage: how a thread action is described, retried and undone, which row is
// selected next, the notices the actions show, and the buttons of the thread action bar.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::inbox {

inline constexpr int kStoreVersion = 1;
inline constexpr std::int64_t kHoldMs = 120000;
inline constexpr std::int64_t kQuietMs = 5000;
inline constexpr std::int64_t kSettleMs = 14000;
inline constexpr std::int64_t kThrottleQuietMs = 30000;
inline constexpr std::int64_t kRefetchGapMs = 2000;
inline constexpr int kMaxAttempts = 8;
inline constexpr std::int64_t kBulkMarkMs = 160;
inline constexpr std::int64_t kBulkGapMs = 70;
inline constexpr int kUndoLimit = 5;
// No retry waits longer than this, whatever the service names.
inline constexpr std::int64_t kMaxRetryWaitMs = 60000;

// The Dutch notice for an Outlook throttling answer; nothing for any other text.
std::optional<std::string> throttleMessage(std::string_view text);

// What a failure shows: the throttling notice, else the trimmed message, else the fallback.
std::string errorText(std::string_view message, std::string_view fallback);

// The wait before the next attempt after failed attempt `failed` (counted from 0).
std::int64_t retryDelayMs(std::string_view errorText, int failed);

enum class Action { Archive, Trash, Spam, SpamNewsletter };
std::optional<Action> actionNamed(std::string_view name);

struct Notice {
  std::string text;
  std::int64_t durationMs = 0;
};

struct ActionTexts {
  std::string operation;
  std::string backgroundLabel;
  std::string undoId;
  std::string undoDescription;
  Notice success;
  std::string failureFallback;
};

// The texts of one action on a thread; without a subject the thread is called "Mail". The
// success notice of a report as advertising is built from its report (newsletterNotice).
ActionTexts actionTexts(Action action, std::string_view threadId,
                        const std::optional<std::string>& subject, std::int64_t nowMs);

// "Naar spam gezet." with what became of the unsubscribe request.
std::string newsletterNotice(const nlohmann::json& report);

// The row after `current` in the list, else the one before it, else none.
std::optional<std::string> nextThread(const std::vector<std::string>& ids,
                                      std::string_view current);

// The moves that put a thread back where an action found it: back to the inbox, then to the
// folder the action was taken from when that was the archive, the trash or spam.
std::vector<std::string> undoPlan(std::string_view fromFolder);

// The fixed notices of triage, by kind (see the bridge declaration for the kinds).
std::optional<Notice> notice(const nlohmann::json& args);

// The buttons of the thread action bar for a thread in a view, in order.
nlohmann::json actionBar(const nlohmann::json& context);

}  // namespace tarvel::inbox
