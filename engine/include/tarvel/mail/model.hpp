#pragma once
// The mail records the engine reads and builds. Field names follow the wire names.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::mail {

inline constexpr const char* kDemoAccountId = "acc-default";
inline constexpr const char* kLocalDraftThreadPrefix = "udraft-thr-";

struct Participant {
  std::string email;
  std::optional<std::string> name;

  friend bool operator==(const Participant&, const Participant&) = default;
};

// The fields of a Message that summaries read.
struct Message {
  std::string id;
  std::string accountId;
  std::string threadId;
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
  std::string id;
  std::string accountId;
  std::string subject;
  std::vector<std::string> mailIds;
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

// The client-side mailbox account.
struct Account {
  std::string id;
  std::string email;
  std::string displayName;
  std::optional<std::string> providerConnectionId;  // empty counts as none

  [[nodiscard]] bool linked() const {
    return providerConnectionId.has_value() && !providerConnectionId->empty();
  }
};

}  // namespace tarvel::mail
