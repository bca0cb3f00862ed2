// Brings the mail store up to an IMAP mailbox, folder by folder: new messages by uid, flags and
// removals of the known ones, and everything again when a folder's UIDVALIDITY changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database.hpp"
#include "imap/imap_client.hpp"

namespace tarvel::ls::imap {

// What a sync changed, for the change stream.
struct SyncChange {
  enum class Kind { Arrived, Changed };
  Kind kind;
  std::string threadId;
  std::string messageId;  // Arrived only
};

struct SyncProgress {
  std::int64_t done = 0;
  std::int64_t total = 0;
};

// The folders whose mail the store keeps (Gmail's "All Mail" would list every message twice).
std::vector<Folder> foldersToSync(std::vector<Folder> folders);

class FolderSync {
 public:
  FolderSync(Database& db, std::string connectionId) : db_(db), connectionId_(std::move(connectionId)) {}

  // Syncs every folder; `progress` hears how many messages the first pass has brought so far.
  std::vector<SyncChange> syncAll(Session& session,
                                  const std::function<void(SyncProgress)>& progress = {});
  std::vector<SyncChange> syncFolder(Session& session, const Folder& folder,
                                     const std::function<void(std::int64_t)>& fetched = {});

  // Where a stored message lives on the server; false when it is not one of this mailbox's.
  bool locate(const std::string& messageId, std::string& folder, std::uint32_t& uid);

 private:
  Database& db_;
  std::string connectionId_;
};

std::string roleName(Role role);

}  // namespace tarvel::ls::imap
