#pragma once
// The texts and marks of one row of the thread list. The interface asks for the rows it draws,
// a page at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/accounts/accounts.hpp"
#include "tarvel/list/reminders.hpp"
#include "tarvel/mail/model.hpp"

namespace tarvel::list {

// The latest message of a thread, when it is loaded.
struct LatestMessage {
  std::optional<std::string> status;
  mail::Participant from;
  std::vector<mail::Participant> recipients;  // to, then cc
  std::string subject;
  std::string bodyText;
  std::size_t attachmentCount = 0;
  // Whether one of its attachments is a real file rather than an image of the body; none when
  // the caller cannot tell (every attachment then counts as real).
  std::optional<bool> realAttachment;
};

struct RowThread {
  std::string id;
  std::string accountId;
  std::string subject;
  std::size_t messageCount = 0;
  std::vector<mail::Participant> participants;
  mail::Participant latestFrom;
  std::string latestSnippet;
  std::optional<std::string> latestStatus;
  std::string lastActiveAt;
  bool hasAttachments = false;
  std::optional<std::string> userActionType;
  std::optional<std::string> searchSnippet;
  std::optional<std::string> searchSnippetSource;
  std::int64_t searchHitCount = 0;
};

struct RowInput {
  RowThread thread;
  std::optional<LatestMessage> latest;
  bool pinned = false;
  bool bulkSelected = false;
};

struct RowContext {
  View view = View::Other;
  std::int64_t now = 0;
  std::vector<accounts::Account> accounts;
  std::string self;  // the active mailbox's address, else the settings account's
  bool pgpEncryption = false;
  bool searching = false;                   // search terms exist
  std::vector<std::string> highlightTerms;  // lower case: the search text as typed
  std::int64_t waitingWarnDays = 3;
  std::int64_t waitingUrgentDays = 7;
};

struct Row {
  std::string id;
  bool unread = false;
  std::string indicator;  // "selected", "reminder", "unread" or "none"
  std::string name;
  std::string label;                         // the accessible name: name + ": " + subject
  std::optional<accounts::Account> mailbox;  // the mailbox dot's account
  bool pinned = false;
  bool locked = false;
  std::optional<std::string> count;  // " (n)" for more than one message
  std::string time;
  std::int64_t followUps = 0;
  std::string followUpTitle;
  std::optional<std::string> action;  // "replied" or "forwarded"
  bool attachment = false;
  std::string subject;
  std::int64_t hitCount = 0;  // shown above 1 while searching
  struct Preview {
    std::string kind;  // "reminder", "match" or "text"
    std::string text;
    std::string icon;  // reminder: "return", "calendar" or "clock"
    std::string tag;   // match: "onderwerp", "afzender", "tekst", "bijlage"
    std::optional<Lane> lane;
  } preview;
  bool draggable = true;
  // Where the search terms occur, as [start, end) in UTF-16 units.
  using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
  Ranges nameHighlights, subjectHighlights, previewHighlights;
};

Row row(const RowInput& in, const std::vector<const Reminder*>& reminders, const RowContext& c);

// Where one of the lower-case `terms` occurs in `text`, ignoring case: merged [start, end)
// ranges in UTF-16 units, as the interface marks them.
Row::Ranges highlights(std::string_view text, const std::vector<std::string>& terms);

// The body text as a preview line: entities decoded, blanks collapsed, at most 90 characters
// and "…".
std::string previewText(std::string_view body);

}  // namespace tarvel::list
