// The mailbox store: every connection's mail in SQLite. Every call names the signed-in user and
// finds only that user's mail, so someone else's id is as unknown as a made-up one. Thread
// summaries and folder listings are rebuilt whenever a thread changes, so a page of a list is
// one indexed range read.
#pragma once

#include <chrono>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock.hpp"
#include "database.hpp"
#include "mail/records.hpp"
#include "mail/sample_generator.hpp"

namespace tarvel::ls::mail {

// The list-folder ids a thread list may ask for.
bool isListFolder(const std::string& folder);

struct OwnedConnection {
  std::string id;
  std::string provider;
  std::string email;
  std::optional<std::string> displayName;
};

struct ListQuery {
  std::vector<std::string> connectionIds;  // already checked to be the user's
  std::string folder;
  std::string subfolder;                   // "" for none
  std::optional<std::string> before;       // canonical ISO; strictly older threads only
  int limit = 100;
};

struct ThreadWithMessages {
  Thread thread;
  std::vector<Message> messages;  // oldest first
};

struct FoundThread {
  Thread thread;
  SearchHit hit;
};

struct AttachmentFile {
  Attachment meta;
  std::string bytes;
};

struct OutgoingAttachment {
  std::string filename;
  std::string mimeType;
  std::string bytes;
  bool isInline = false;
  std::optional<std::string> contentId;
};

struct Outgoing {
  std::vector<Participant> to, cc, bcc;
  std::string subject, bodyHtml, bodyText;
  std::optional<std::string> inReplyToMailId;
  std::optional<std::string> forwardSourceMailId;
  bool scheduled = false;
  std::vector<OutgoingAttachment> attachments;
};

enum class Move { Archive, Trash, Spam, Restore };

struct FolderCount {
  std::string folder;
  std::int64_t threads = 0;
};

struct SentSummary {
  Message message;
};

class MailStore {
 public:
  MailStore(Database& db, const Clock& clock) : db_(db), clock_(clock) {}

  // A search runs on a read-only connection of its own and stops (DeadlineExceeded) after this.
  void setSearchDeadline(std::chrono::milliseconds deadline) { searchDeadline_ = deadline; }

  // Replaces the connection's mail with the sample mailbox; returns its number of messages.
  // Runs inside the caller's write transaction.
  static std::int64_t seed(Database& db, const SampleOwner& owner, const SampleMailbox& box,
                           std::int64_t nowMs);

  std::vector<OwnedConnection> connections(std::int64_t userId);
  std::optional<OwnedConnection> connection(std::int64_t userId, const std::string& id);

  std::vector<Thread> threads(const ListQuery& query);
  std::optional<ThreadWithMessages> thread(std::int64_t userId, const std::string& threadId);
  std::optional<Message> message(std::int64_t userId, const std::string& messageId);
  // Threads whose messages match every word of `q` (a "-word" or "NOT word" must not match),
  // newest first. Deep search also reads the text taken from attachments.
  std::vector<FoundThread> search(const std::vector<std::string>& connectionIds,
                                  const std::string& q, int limit, bool deep);
  // Why a query is too broad to run (a Dutch text for field "q"), or nothing.
  static std::optional<std::string> searchTooBroad(const std::string& q);
  // Takes the text out of up to `limit` attachments not read before; returns how many.
  std::int64_t extractAttachmentText(const std::vector<std::string>& connectionIds, int limit);

  // False when the thread or message is not the user's.
  bool move(std::int64_t userId, const std::string& threadId, Move move);
  bool markRead(std::int64_t userId, const std::string& messageId, bool read);
  bool changeLabels(std::int64_t userId, const std::string& messageId,
                    const std::vector<std::string>& add, const std::vector<std::string>& remove);
  // Records the answer to an Outlook meeting request; nothing when the message is not the
  // user's, false when it is no meeting request.
  std::optional<bool> respondToMeeting(std::int64_t userId, const std::string& messageId,
                                       const std::string& action);
  // Adds the sent message to "sent" and, for a reply in the same mailbox, to the thread it
  // answers. Nothing when a message it refers to is not the user's.
  std::optional<Message> send(const OwnedConnection& from, const Outgoing& mail);
  // The recipients' copies of a sent mail: one new unread thread in every connected mailbox it
  // is addressed to (To, Cc or Bcc) whose owner proved to hold the address, with the same files;
  // none for an owner whose storage it would take past `quotaBytes`.
  struct Copy {
    std::int64_t userId;
    Message message;
  };
  std::vector<Copy> deliverCopies(const OwnedConnection& from, const Outgoing& mail,
                                  std::int64_t quotaBytes);
  // Files a newly arrived message (or a thread of one); returns it.
  Message deliver(const SampleOwner& owner, const SampleThread& arrived);
  std::optional<AttachmentFile> attachment(std::int64_t userId, const std::string& messageId,
                                           const std::string& attachmentId);

  std::vector<FolderCount> folderCounts(const std::string& connectionId);
  std::int64_t threadCount(const std::string& connectionId);
  std::vector<Message> recentlySent(const std::vector<std::string>& connectionIds, int limit);

  // Label paths per connection, for the category list; and creating one everywhere.
  std::vector<std::pair<std::string, std::string>> labels(std::int64_t userId);  // (conn, path)
  void createLabel(const std::string& connectionId, const std::string& path);

  // The mailbox watch of a connection: when it ends, or nothing when none runs.
  std::optional<std::string> watchExpiry(const std::string& connectionId);
  void setWatch(const std::string& connectionId, const std::optional<std::string>& expiresAt);
  // Every connection that has mail, with its user, for mail arriving on a timer.
  std::vector<std::pair<std::int64_t, OwnedConnection>> mailboxes();

  // The most recent thread of a connection that the user sent mail in, for replies that arrive.
  std::optional<std::pair<std::string, std::string>> latestSentThread(const std::string& connectionId);

 private:
  Database& db_;
  const Clock& clock_;
  std::chrono::milliseconds searchDeadline_{2000};
};

}  // namespace tarvel::ls::mail
