#pragma once
// The rules around a send: the confirmation for many recipients, the send-later plan, failure
// notices and the drafts a send keeps.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/send/quote.hpp"

namespace tarvel::send {

inline constexpr std::size_t kReplyAllThreshold = 4;
// The question before sending to more than four addresses; none at or below it or when off.
std::optional<std::string> replyAllWarning(std::size_t to, std::size_t cc, bool enabled,
                                           Language language);

inline constexpr std::int64_t kLaterLimitMs = 7LL * 24 * 3600 * 1000;
inline constexpr std::int64_t kLaterNoticeMaxMs = 28000;
struct LaterPlan {
  enum class Kind { Now, Refused, Later } kind = Kind::Now;
  std::int64_t delayMs = 0;
  std::int64_t noticeMs = 0;
};
// A time more than a second ahead waits for it (up to 7 days); one not ahead sends normally.
LaterPlan planLater(std::int64_t now, std::int64_t sendAt);

// The notice after a failed send; whether the recovery draft was saved is said truthfully.
std::string failureNotice(std::string_view error, bool draftSaved, Language language);

struct KeptDraft {
  std::string id;
  std::string accountId;
  std::optional<std::string> inReplyToMailId;
  nlohmann::json to = nlohmann::json::array();
  nlohmann::json cc = nlohmann::json::array();
  std::string subject;
  std::string bodyText;
  nlohmann::json attachments = nlohmann::json::array();
  std::string savedAt;                     // ISO
  std::optional<std::string> scheduledAt;  // ISO; set: the mail waits to go out
};
// The draft a send keeps of its mail (while it waits, or after it failed): the typed text trimmed,
// its HTML escaped with line breaks.
nlohmann::json keptDraft(const KeptDraft& d);

struct ModalDraft {
  std::string id;
  std::string accountId;
  std::optional<std::string> inReplyToMailId;
  std::string toText;
  std::string ccText;
  std::string subject;
  std::string body;
  nlohmann::json attachments = nlohmann::json::array();
  std::string savedAt;
};
// The draft the dialog saves when it closes; none when nothing was written.
std::optional<nlohmann::json> modalDraft(const ModalDraft& d);

}  // namespace tarvel::send
