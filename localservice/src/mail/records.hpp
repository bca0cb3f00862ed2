// The mail records as the interface reads them: Participant, Attachment, Message and Thread, with
// the thread summary built from its messages. Times are ISO strings in the one form isoTime
// writes, so lists can sort them as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api.hpp"

namespace tarvel::ls::mail {

struct Participant {
  std::string email;
  std::optional<std::string> name;
};

struct Attachment {
  std::string id;
  std::string filename;
  std::string mimeType;
  std::int64_t sizeBytes = 0;
  bool isInline = false;
  std::optional<std::string> contentId;
};

struct Message {
  std::string id;
  std::string accountId;  // the connection id
  std::string threadId;
  Participant from;
  std::vector<Participant> to, cc, bcc;
  std::string subject;
  std::string bodyHtml;
  std::string bodyText;
  std::vector<Attachment> attachments;
  std::string receivedAt;
  std::string status;  // unread, read, archived, trashed, spam
  std::vector<std::string> labels;
  json messageMeta;  // null or {"outlook": {...}}
};

struct Thread {
  std::string id;
  std::string accountId;
  std::string subject;
  std::vector<std::string> mailIds;
  std::vector<Participant> participants;
  std::string lastActiveAt;
  bool hasAttachments = false;
  bool isMuted = false;
  std::string latestStatus;
  std::vector<std::string> latestLabels;
  Participant latestFrom;
  std::string latestSnippet;
  std::optional<std::string> folder;
  std::optional<std::string> userActionType;  // replied, forwarded
};

// What a search adds to a thread it found.
struct SearchHit {
  std::string snippet;
  std::string source;  // subject, from, body, attachment
  std::int64_t hitCount = 0;
};

json toJson(const Participant& p);
json toJson(const Attachment& a);
json toJson(const Message& m);
json toJson(const Thread& t);
Participant participantFrom(const json& j);
Thread threadFrom(const json& j);

// The summary of a thread from its messages (any order): subject without a leading "Re:",
// participants in order of first appearance, the latest message's status, labels, sender and
// snippet.
Thread summarize(std::string id, std::string accountId, std::vector<const Message*> messages);

// Whitespace runs to one space, trimmed, cut to 200 UTF-16 code units without splitting a pair.
std::string snippetOf(std::string_view text);
// Cut to at most `units` UTF-16 code units, never inside a character.
std::string cutUtf16(std::string_view text, size_t units);

}  // namespace tarvel::ls::mail
