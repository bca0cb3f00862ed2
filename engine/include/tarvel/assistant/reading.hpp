#pragma once
// What the reading view shows from the assistant: the thread summary, instant replies and the
// sensitivity verdict that withholds them.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/assistant/mail.hpp"
#include "tarvel/assistant/protocol.hpp"
#include "tarvel/result.hpp"

namespace tarvel::assistant {

inline constexpr const char* kOfflineModel = "tarvel-mock-v1";

struct ThreadSummary {
  std::string text;  // bullet lines, without markers
  std::string generatedAt;
  std::string modelVersion;
  int confidence = 0;
};

struct ReplySuggestion {
  std::string summary;
  std::string body;
  int confidence = 0;
  std::optional<std::string> explanation;
};

struct SensitivityVerdict {
  bool isSensitive = false;
  std::optional<std::string> category;
  std::string reason;
  int confidence = 0;
};

struct StyleProfile {
  std::string toneOfVoice;
  std::string addressing;
  std::string averageLength;
  std::string signature;
  std::vector<std::string> closings;
};

struct FreeSlot {
  std::string start;
  std::string end;
  std::string fullLabel;
};

// --- summaries ---
// At most 4 clean lines of a summary text; none when it reads like a dump (addresses, headers).
std::vector<std::string> summaryBullets(std::string_view text);
bool isCancelledMeeting(const Mail& mail);
// The shown text of a summary: the cancellation notice for a cancelled meeting, else its bullets,
// else one line from the last message.
std::string postProcessSummary(std::string_view text, const std::vector<Mail>& messages,
                               std::string_view locale);
ModelRequest summaryRequest(std::string_view subject, const std::vector<Mail>& messages,
                            std::string_view locale);
// A model's summary text finished as the card shows it.
ThreadSummary serviceSummary(std::string_view answer, const std::vector<Mail>& messages,
                             std::string_view locale, std::string_view now);
ThreadSummary offlineSummary(const std::vector<Mail>& messages, std::string_view locale,
                             std::string_view now);
// The query key of a summary: kind "ai" (kept on disk only while summaries may be kept), thread,
// message count, days kept, locale and mode, so that an offline summary or one in another
// language is never served for this one.
nlohmann::json summaryCacheKey(std::string_view threadId, std::size_t messageCount,
                               std::string_view locale, bool serviceAllowed, int cacheDays);

// --- instant replies ---
struct ReplySettings {
  std::string tone = "vriendelijk";
  std::string length = "middel";
  std::string locale = "nl";
};
ModelRequest instantRepliesRequest(const std::vector<Mail>& messages,
                                   const std::optional<StyleProfile>& profile,
                                   const ReplySettings& settings,
                                   const std::vector<FreeSlot>& slots, std::string_view now);
// The model's options (code fence removed); an error when the answer is not JSON.
Result<std::vector<ReplySuggestion>> parseInstantReplies(std::string_view answer);
std::vector<ReplySuggestion> offlineInstantReplies(const std::vector<Mail>& messages,
                                                   const std::optional<StyleProfile>& profile,
                                                   const ReplySettings& settings,
                                                   const std::vector<FreeSlot>& slots);
// "meeting", "question", "thanks" or "info".
std::string replyClass(const Mail& mail);
bool isMeetingRequest(const Mail& mail);
// Suggestions at or above the threshold; the first alone when none reaches it.
std::vector<ReplySuggestion> filterByThreshold(std::vector<ReplySuggestion> suggestions,
                                               int threshold);

// --- sensitivity ---
SensitivityVerdict detectSensitivity(const Mail& mail);

}  // namespace tarvel::assistant
