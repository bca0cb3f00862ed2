// Rows of the mailbox store shared by its reading and its changing halves: writing a message,
// reading messages back, and rebuilding a thread's summary and folder listings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.hpp"
#include "mail/records.hpp"

namespace tarvel::ls::mail::rows {

struct StoredAttachment {
  Attachment meta;
  std::optional<std::string> bytes;      // sent files
  std::optional<std::string> generator;  // sample files: "pdf:1234"
};

struct StoredMessage {
  Message message;
  bool isRead = true;
  std::optional<std::string> moved;
  std::vector<StoredAttachment> attachments;  // replaces message.attachments
};

// unread, read, archived, trashed or spam
std::string statusOf(bool isRead, const std::optional<std::string>& moved);

void insertMessage(Database& db, const StoredMessage& m);
// The messages that `where` (fixed SQL over the alias m, one parameter) selects, oldest first.
std::vector<Message> loadMessages(Database& db, const char* where, const std::string& value);

struct ThreadMeta {
  std::string id;
  std::string connectionId;
  std::optional<std::string> outlookFolder;
  bool isMuted = false;
  std::optional<std::string> userAction;
};
std::optional<ThreadMeta> threadMeta(Database& db, const std::string& threadId);
// The thread's id when it belongs to one of the user's connections.
bool ownsThread(Database& db, std::int64_t userId, const std::string& threadId);
std::optional<std::string> ownedMessageThread(Database& db, std::int64_t userId,
                                              const std::string& messageId);

// Writes the thread row (summary, time) and its folder listings from its messages.
void writeThread(Database& db, const ThreadMeta& meta, const std::vector<Message>& messages);
// The same from what is stored.
void rebuildThread(Database& db, const std::string& threadId);

// The one folder a thread is shown as filed in.
std::string primaryFolder(const std::vector<Message>& messages, const std::optional<std::string>& outlookFolder,
                          bool outlook);

}  // namespace tarvel::ls::mail::rows
