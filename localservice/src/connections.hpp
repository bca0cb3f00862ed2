// Mailbox connections of the stand-in service: connecting a sample mailbox, listing, removing,
// manual synchronisation and folder counts. Progress of a first import is worked out from its plan
// and the clock whenever connections are read, and written back so the records tell the truth.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock.hpp"
#include "config.hpp"
#include "database.hpp"

namespace tarvel::ls {

bool isMailProvider(const std::string& provider);       // "gmail" or "outlook"
std::string providerName(const std::string& provider);  // "Gmail", "Outlook"

struct SyncSettings {
  std::int64_t durationMs = 20000;
  SyncFailure failure = SyncFailure::None;
};

struct ConnectionRef {
  std::string id;
  std::string provider;
  std::string email;
  std::optional<std::string> displayName;
};

// A connection as the user sees it, with its first import's progress.
struct MailboxConnection {
  std::string id;
  std::string provider;
  std::string email;
  std::optional<std::string> displayName;
  std::optional<std::string> lastSyncedAt;
  std::optional<std::string> initialSyncCompletedAt;
  std::optional<std::int64_t> initialSyncMessagesDone;
  std::optional<std::int64_t> initialSyncMessagesTotal;  // unknown while counting
  std::optional<bool> hasCalendarScope;
};

struct SyncProblem {
  std::optional<std::string> connectionId;  // none: no connection of the provider at all
  std::optional<std::string> email;
  std::string message;
};

// What a manual sync brought since the previous one.
struct SyncReport {
  std::int64_t threadsUpserted = 0;
  std::int64_t mailsUpserted = 0;
  std::vector<SyncProblem> problems;
};

// How much of a connection's mailbox has arrived.
struct ImportedMail {
  std::string connectionId;
  std::string provider;
  std::string email;
  std::int64_t messages = 0;
  std::int64_t total = 0;  // what the first import brings in all
};

struct NewMailbox {
  std::string connectionId;
  std::string provider;
  std::string email;
  std::optional<std::string> displayName;
  int months = 0;
  std::int64_t nowMs = 0;
};
// Fills a newly connected mailbox inside the connecting transaction; returns how many messages
// it holds.
using MailboxSeeder = std::function<std::int64_t(Database&, const NewMailbox&)>;

class ConnectionStore {
 public:
  ConnectionStore(Database& db, const Clock& clock, SyncSettings settings,
                  MailboxSeeder seeder = {})
      : db_(db), clock_(clock), settings_(settings), seeder_(std::move(seeder)) {}

  // Connects the sample mailbox and starts its first import. Connecting the same provider and
  // address again reuses the connection and starts its import over with the new choice. Only
  // mailboxes whose address the user proved to hold receive mail delivered here.
  std::string connect(std::int64_t userId, const std::string& provider, const std::string& email,
                      const std::optional<std::string>& displayName, int months,
                      bool addressProven = false);
  // The user's connections, oldest first.
  std::vector<MailboxConnection> list(std::int64_t userId);
  std::vector<ConnectionRef> ofProvider(std::int64_t userId, const std::string& provider);
  // False when the user has no connection with that id.
  bool remove(std::int64_t userId, const std::string& id);
  // What arrived since the previous manual sync of each connection of the provider (or only of
  // connectionId). Nothing when connectionId names none of the user's connections of it.
  std::optional<SyncReport> sync(std::int64_t userId, const std::string& provider,
                                 const std::optional<std::string>& connectionId);
  // The mail imported so far per connection, oldest first; every provider when none is given.
  std::vector<ImportedMail> imported(std::int64_t userId,
                                     const std::optional<std::string>& provider);

 private:
  // Brings the unfinished first imports of the user up to the clock.
  void advance(Database& db, std::int64_t userId, std::int64_t now);

  Database& db_;
  const Clock& clock_;
  SyncSettings settings_;
  MailboxSeeder seeder_;
};

}  // namespace tarvel::ls
