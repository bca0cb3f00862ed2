#pragma once
// The demo mailbox: a fixed data set that every screen can use offline, as a pure state machine.
// Each operation takes the state and answers the new state with the change events it emits.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/result.hpp"

namespace tarvel::demo {

inline constexpr const char* kUserName = "Jij";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kFooterMarker = "data-tarvel-sent-footer";
inline constexpr const char* kFooterText = "Verzonden met Tarvel";
inline constexpr const char* kSeedPrefix = "rem-seed-";

// Messages and thread summaries as the interface holds them (wire records).
struct Mailbox {
  std::vector<nlohmann::json> messages;
  std::vector<nlohmann::json> threads;  // newest first
};

struct Change {
  Mailbox state;
  nlohmann::json events = nlohmann::json::array();  // MailChangeEvent[]
};

// The data set with ages counted back from `now` (local time for "days ago at hh:mm").
Result<Mailbox> load(std::int64_t now);

// The demo user's address.
std::string_view userAddress();

// Threads of a list folder, newest first, at most `limit`.
std::vector<nlohmann::json> threadsIn(const Mailbox& box, std::string_view folder,
                                      std::size_t limit);
Result<nlohmann::json> thread(const Mailbox& box, std::string_view id);
Result<nlohmann::json> mail(const Mailbox& box, std::string_view id);

// The outgoing mail: to, cc, bcc, subject, bodyHtml, bodyText, inReplyToMailId?, attachments?.
Result<Change> send(Mailbox box, const nlohmann::json& outgoing, std::string_view mode,
                    std::int64_t now);
Result<Change> markRead(Mailbox box, std::string_view mailId, bool read);

enum class Move { Archive, Trash, Spam, Restore };
Result<Change> move(Mailbox box, std::string_view threadId, Move to);
Result<Change> label(Mailbox box, std::string_view mailId, const std::string& label, bool add);

// The sent-with footer, added once: {html, text}.
struct Body {
  std::string html;
  std::string text;
};
Body withFooter(std::string_view html, std::string_view text);

// The two reminders the demo starts with.
Result<nlohmann::json> seedReminders(std::int64_t now);

// The demo's folder list.
nlohmann::json folders();

}  // namespace tarvel::demo
