#pragma once
// Drafts kept on the client: reading the stored list, which drafts are stored, how a draft shows
// as a thread and as a message, and the attachments restored from the draft database.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace tarvel::drafts {

inline constexpr const char* kThreadPrefix = "udraft-thr-";
inline constexpr const char* kMessagePrefix = "udraft-mail-";
inline constexpr const char* kNoSubject = "(geen onderwerp)";
// The sender a draft is shown with: a placeholder, not a mailbox.
inline constexpr const char* kPlaceholderFrom = "concept@tarvel.invalid";

struct Loaded {
  std::vector<nlohmann::json> drafts;  // newest lastSavedAt first
  std::size_t dropped = 0;
};
// The usable drafts of a stored list text; a missing or unreadable text is an empty list.
Loaded readStored(std::string_view text);

// Only the user's own drafts that are written, ready or scheduled go to storage; assistant
// drafts live in memory.
bool stored(const nlohmann::json& draft);

// The Drafts list shows the user's own drafts that are being written in the account.
bool listedFor(const nlohmann::json& draft, std::string_view accountId);

nlohmann::json asThread(const nlohmann::json& draft);
nlohmann::json asMessage(const nlohmann::json& draft);

// The size of the bytes a base64 text holds (padding does not count).
std::int64_t decodedSize(std::string_view base64);

// Stored attachments of a draft as the composer's: ids "att-<draft>-<i>", a data URL, the size.
nlohmann::json composerAttachments(std::string_view draftId, const nlohmann::json& stored);

}  // namespace tarvel::drafts
