// Mailboxes of the user's own mail server: connecting (the login is tried before anything is
// stored), the password sealed at rest, and one watcher per mailbox that keeps the mail store up
// to the server and tells the change stream what changed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "api.hpp"
#include "clock.hpp"
#include "database.hpp"
#include "event_hub.hpp"
#include "imap/imap_client.hpp"
#include "imap/secret_box.hpp"
#include "mail/mail_store.hpp"

namespace tarvel::ls::imap {

struct MailboxSettings {
  std::string email;
  std::optional<std::string> displayName;
  ServerAddress imap;
  ServerAddress smtp;
  std::string user;
  std::string password;
  std::optional<std::string> trustedCertificate;
};

// A failure as the user reads it: a code for the interface and a Dutch text.
struct ConnectError {
  std::string code;     // IMAP_AUTH_FAILED, IMAP_UNREACHABLE, IMAP_CERTIFICATE, IMAP_NO_TLS, IMAP_SERVER
  std::string message;
  std::optional<std::string> fingerprint;  // IMAP_CERTIFICATE: what the user may choose to trust
};
ConnectError describe(const ImapError& error, const std::string& host);

class ImapService {
 public:
  ImapService(Database& db, const Clock& clock, EventHub& events,
              const std::filesystem::path& dataDir, bool allowPlainOnLoopback);
  ~ImapService();
  ImapService(const ImapService&) = delete;
  ImapService& operator=(const ImapService&) = delete;

  // Tries the login, then stores the mailbox (the same address again replaces its settings) and
  // starts its first import. Throws ImapFailure when the login does not succeed; nothing is kept.
  std::string connect(std::int64_t userId, const MailboxSettings& settings);
  // Watchers for every stored mailbox (at start).
  void resume();
  // Syncs a mailbox now; false when it is none of the user's IMAP mailboxes.
  bool syncNow(std::int64_t userId, const std::string& connectionId);
  void stop();

  bool allowPlainOnLoopback() const { return allowPlain_; }

  // The server's side of the mail actions on an own mailbox. Each is idempotent and throws
  // ImapFailure when the server refuses, before the store changes; the watcher then brings the
  // store up to the server.
  static bool isOwnMailboxId(const std::string& id) { return id.rfind("imap:", 0) == 0; }
  void markRead(std::int64_t userId, const std::string& messageId, bool read);
  // move: "archive", "trash", "spam" or "restore" (back to the inbox, the user's own mail to Sent)
  void moveThread(std::int64_t userId, const std::string& threadId, const std::string& move);
  void changeLabels(std::int64_t userId, const std::string& messageId,
                    const std::vector<std::string>& add, const std::vector<std::string>& remove);
  // Submits the mail through the mailbox's SMTP server, files a copy in its Sent folder (servers
  // that keep one themselves excepted) and returns that copy as stored. Throws ImapFailure; a
  // refused recipient carries the server's reply.
  mail::Message send(std::int64_t userId, const mail::OwnedConnection& from, const mail::Outgoing& mail);

 private:
  struct Watcher;
  void startWatcher(std::int64_t userId, const std::string& connectionId);
  void watch(Watcher& w);
  std::optional<Login> loginFor(const std::string& connectionId);
  struct Located {
    std::string connectionId;
    std::string messageId;
    std::string folder;
    std::string role;
    std::uint32_t uid = 0;
    bool mine = false;  // sent by the user
  };
  // The user's stored messages of a thread (or one message) with their place on the server.
  std::vector<Located> locate(std::int64_t userId, const char* where, const std::string& id);
  std::optional<std::string> folderOfRole(const std::string& connectionId, const std::string& role);
  std::unique_ptr<Session> sessionFor(const std::string& connectionId);
  // Brings these folders of the store up to the server at once, so the next action sees where
  // its messages are now.
  void resync(Session& session, const std::string& connectionId, const std::set<std::string>& folders);
  void publish(std::int64_t userId, const std::string& connectionId, const std::vector<struct SyncChange>& changes);

  Database& db_;
  const Clock& clock_;
  EventHub& events_;
  SecretBox secrets_;
  bool allowPlain_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Watcher>> watchers_;
  bool stopped_ = false;
};

// Runs the server's side of an action when the id is an own mailbox's; a refusal becomes an
// answer with the server's own text, and the caller's change to the store does not happen.
template <class F>
void onOwnServer(const std::string& id, F&& action) {
  if (!ImapService::isOwnMailboxId(id)) return;
  try {
    action();
  } catch (const ImapFailure& e) {
    throw ApiError(502, describe(e.error, "").message, "MAIL_SERVER_ERROR");
  }
}

}  // namespace tarvel::ls::imap
