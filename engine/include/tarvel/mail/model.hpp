#pragma once
// The mail records the engine reads and builds. Field names follow the wire names.

#include <compare>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvel::mail {

// An id that cannot be mixed up with another kind of id or with any other text.
template <class Tag>
class Id {
 public:
  Id() = default;
  explicit Id(std::string value) : value_(std::move(value)) {}
  [[nodiscard]] const std::string& str() const { return value_; }
  [[nodiscard]] bool empty() const { return value_.empty(); }
  friend auto operator<=>(const Id&, const Id&) = default;

 private:
  std::string value_;
};

// "kind:connection:own id" from the service, "udraft-thr-…" for local drafts, "thr-001" in the
// demo.
using ThreadId = Id<struct ThreadTag>;
// Like ThreadId; "udraft-mail-…" for local drafts, "m-001" in the demo.
using MessageId = Id<struct MessageTag>;

inline constexpr const char* kDemoAccountId = "acc-default";
inline constexpr const char* kLocalDraftThreadPrefix = "udraft-thr-";

struct Participant {
  std::string email;
  std::optional<std::string> name;

  friend bool operator==(const Participant&, const Participant&) = default;
};

// The fields of a Message that summaries read.
struct Message {
  MessageId id;
  std::string accountId;
  ThreadId threadId;
  Participant from;
  std::vector<Participant> to;
  std::string subject;
  std::string bodyText;
  std::size_t attachmentCount = 0;
  std::string receivedAt;
  std::optional<std::string> status;
  std::optional<std::vector<std::string>> labels;
};

struct Thread {
  ThreadId id;
  std::string accountId;
  std::string subject;
  std::vector<MessageId> mailIds;
  std::vector<Participant> participants;
  std::string lastActiveAt;
  nlohmann::json aiSummary;  // {text, confidence} or null
  bool hasAttachments = false;
  bool isMuted = false;
  std::optional<std::string> latestStatus;
  std::optional<std::vector<std::string>> latestLabels;
  Participant latestFrom;
  std::string latestSnippet;
  std::optional<std::string> folder;
  std::optional<std::string> userActionType;
};

}  // namespace tarvel::mail
