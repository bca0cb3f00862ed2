/*
 * Mirrors the folders of an IMAP account into the local mail tables. syncAll lists the folders,
 * runs syncFolder on each and then removes the mail of folders that are gone. syncFolder first
 * settles whether its stored uids still hold, then compares flags and removals, then fetches what
 * is new from next_uid on. The helpers that store, update and drop messages run inside the
 * caller's write transaction and append to its list of changes. Server calls are made between
 * transactions, so a slow server does not hold the database.
 */
#include "imap/folder_sync.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "clock.hpp"
#include "mail/label_rules.hpp"
#include "mail/store_rows.hpp"
#include "tarvel/files/mime.hpp"

namespace tarvel::ls::imap {

namespace {

// Also the span of uids that syncFolder skips when a fetch comes back empty.
constexpr std::uint32_t kBatch = 100;

std::string hex32(std::uint32_t v) {
  static const char* d = "0123456789abcdef";
  // Fixed at eight digits, so 255 becomes "000000ff" and two values can be joined without a
  // separator.
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = d[v & 15];
  return s;
}

// FNV-1a: a short, stable tag for a folder name inside message ids.
std::uint32_t tag(std::string_view s) {
  // The result ends up in stored message and thread ids, so a different hash would no longer lead
  // to the rows already there. Unsigned overflow wraps, as the algorithm expects.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Flags as stored, to tell a change: "seen" and the keywords, sorted.
std::string flagText(const FetchedMessage& m) {
  std::vector<std::string> parts = m.keywords;
  std::sort(parts.begin(), parts.end());
  // A seen message with the keywords b and a gives "\Seen a b", an unseen one " a b". The leading
  // space does no harm because the text is only compared as a whole. Sorting keeps a mere change
  // of order on the server from looking like a new state.
  std::string out = m.seen ? "\\Seen" : "";
  for (const auto& k : parts) out += " " + k;
  return out;
}

// The labels a message's keywords and folder give it.
std::vector<std::string> labelsOf(const FetchedMessage& m, const Folder& folder) {
  // The order matters, since it is stored as each label's position: the role's label, then the
  // folder's name, then the keywords. A name that normaliseLabel rejects, that is a system label
  // or that is already in the list is skipped.
  std::vector<std::string> labels;
  if (folder.role == Role::Sent) labels.push_back("SENT");
  if (folder.role == Role::Drafts) labels.push_back("draft");
  auto add = [&](std::string_view text) {
    auto label = mail::normaliseLabel(text);
    if (label && !mail::isSystemLabel(*label) &&
        std::find(labels.begin(), labels.end(), *label) == labels.end())
      labels.push_back(*label);
  };
  if (folder.role == Role::Other) add(folder.display);
  // "$Forwarded", "$MDNSent" and the like are the server's own markers, not labels.
  for (const auto& k : m.keywords)
    if (!k.empty() && k[0] != '$') add(k);
  return labels;
}

// Mail in an ordinary folder counts as archived, and labelsOf keeps the folder's name as a label.
// Inbox, sent and draft mail has no such mark.
std::optional<std::string> movedOf(Role role) {
  switch (role) {
    case Role::Archive:
    case Role::Other:
      return "archived";
    case Role::Trash:
      return "trashed";
    case Role::Spam:
      return "spam";
    default:
      return std::nullopt;
  }
}

mail::Participant participant(const files::MailAddress& a) {
  return {a.email, a.name.empty() ? std::optional<std::string>() : a.name};
}

std::vector<mail::Participant> participants(const std::vector<files::MailAddress>& list) {
  std::vector<mail::Participant> out;
  for (const auto& a : list) out.push_back(participant(a));
  return out;
}

// The thread a message joins: the thread of any stored message it refers to or that is a copy
// of it; else a new one.
std::string threadFor(Database& db, const std::string& connectionId, const files::EmlMessage& eml,
                      const std::string& ownId) {
  // Candidates are tried in order: References, In-Reply-To, then the message's own id, and the
  // first one stored for this connection decides. If reply B names A in its References and arrives
  // first, its thread is named after A; when A comes later without references, its own id is the
  // first candidate and leads to the same name. Two tags make that name 16 hex digits long.
  std::vector<std::string> ids = files::readMessageIds(eml.references);
  for (auto& id : files::readMessageIds(eml.inReplyTo)) ids.push_back(id);
  auto self = files::readMessageIds(eml.messageId);
  ids.insert(ids.end(), self.begin(), self.end());
  for (const auto& id : ids) {
    auto row = db.prepare("SELECT m.thread_id FROM imap_messages i JOIN mail_messages m ON "
                          "m.id = i.message_id WHERE i.connection_id = ? AND i.rfc_message_id = ? "
                          "LIMIT 1",
                          connectionId, id);
    if (row.step()) return row.text(0);
  }
  // Named after the conversation's first message, so a message moved to another folder (a new
  // uid there) finds its thread again even when it was the thread's only message.
  if (!ids.empty()) return "imap:" + connectionId + ":t" + hex32(tag(ids.front())) + hex32(tag("t" + ids.front()));
  return "imap:" + connectionId + ":t" + ownId;
}

void storeMessage(Database& db, const std::string& connectionId, const Folder& folder,
                  std::uint32_t uidValidity, const FetchedMessage& fetched,
                  std::vector<SyncChange>& changes) {
  // A uid is unique only within one folder and one validity value, so all three go into the id:
  // validity 7 and uid 42 give the folder's tag followed by "-7-42".
  const std::string own = hex32(tag(folder.name)) + "-" + std::to_string(uidValidity) + "-" +
                          std::to_string(fetched.uid);
  const std::string id = "imap:" + connectionId + ":" + own;
  auto parsed = files::readEml(
      files::ByteView(reinterpret_cast<const std::uint8_t*>(fetched.raw.data()), fetched.raw.size()));
  // Holds nothing but the error text when parsing fails, so such a message has no Message-ID and
  // gets a thread of its own.
  files::EmlMessage eml;
  if (parsed) {
    eml = std::move(parsed.value());
  } else {
    // Unreadable mail is still listed, with its problem as the text.
    eml.text = parsed.error().message;
  }
  auto selfIds = files::readMessageIds(eml.messageId);

  mail::rows::StoredMessage stored;
  mail::Message& m = stored.message;
  m.id = id;
  m.accountId = connectionId;
  m.threadId = threadFor(db, connectionId, eml, own);
  m.from = eml.fromList.empty() ? mail::Participant{eml.from, std::nullopt} : participant(eml.fromList[0]);
  m.to = participants(eml.toList);
  m.cc = participants(eml.ccList);
  m.subject = eml.subject;
  m.bodyHtml = eml.html.value_or("");
  m.bodyText = eml.text.value_or("");
  m.receivedAt = isoTime(fetched.receivedMs);
  m.labels = labelsOf(fetched, folder);
  m.messageMeta = nullptr;
  // Sent mail and drafts count as read whatever the server says. updateFlags repeats this rule,
  // and the two have to agree or a flag change would turn them unread.
  stored.isRead = fetched.seen || folder.role == Role::Sent || folder.role == Role::Drafts;
  stored.moved = movedOf(folder.role);
  for (size_t i = 0; i < eml.attachments.size(); ++i) {
    auto& a = eml.attachments[i];
    mail::rows::StoredAttachment file;
    // Built before the content is moved out, because the size is taken from it. The ids "a1", "a2"
    // come from the position and are unique only within the message.
    file.meta = {"a" + std::to_string(i + 1), a.filename, a.mimeType,
                 static_cast<std::int64_t>(a.content.size()), a.isInline,
                 a.contentId.empty() ? std::optional<std::string>() : a.contentId};
    file.bytes = std::move(a.content);
    stored.attachments.push_back(std::move(file));
  }
  m.status = mail::rows::statusOf(stored.isRead, stored.moved);

  // The thread may exist even when threadFor found no stored message, as its name can be derived
  // again. A new thread is written before its message, and rebuildThread comes last, once the
  // message and its IMAP row are in place.
  bool newThread = !mail::rows::threadMeta(db, m.threadId);
  mail::rows::ThreadMeta meta{m.threadId, connectionId, std::nullopt, false, std::nullopt};
  if (newThread) mail::rows::writeThread(db, meta, {m});
  mail::rows::insertMessage(db, stored);
  // This row ties the message to its place on the server. threadFor searches rfc_message_id, which
  // stays NULL without a Message-ID and so matches nothing; syncFolder compares flags on the next
  // run.
  db.prepare("INSERT INTO imap_messages (message_id, connection_id, folder, uid, rfc_message_id, "
             "flags) VALUES (?, ?, ?, ?, ?, ?)",
             id, connectionId, folder.name, static_cast<std::int64_t>(fetched.uid),
             selfIds.empty() ? std::optional<std::string>() : selfIds.front(), flagText(fetched))
      .run();
  mail::rows::rebuildThread(db, m.threadId);
  changes.push_back({SyncChange::Kind::Arrived, m.threadId, id});
}

// Removes a stored message; its thread goes with its last message.
void dropMessage(Database& db, const std::string& messageId, std::vector<SyncChange>& changes) {
  // The thread id has to be read before the delete, as it is needed afterwards to count what is
  // left. An unknown message changes nothing and reports nothing.
  auto row = db.prepare("SELECT thread_id FROM mail_messages WHERE id = ?", messageId);
  if (!row.step()) return;
  std::string threadId = row.text(0);
  db.prepare("DELETE FROM mail_messages WHERE id = ?", messageId).run();
  auto left = db.prepare("SELECT COUNT(*) FROM mail_messages WHERE thread_id = ?", threadId);
  left.step();
  if (left.integer(0) == 0) {
    db.prepare("DELETE FROM mail_threads WHERE id = ?", threadId).run();
  } else {
    mail::rows::rebuildThread(db, threadId);
  }
  // Reported as a change even when the thread itself was deleted, so whoever handles the list can
  // meet a thread id that no longer exists.
  changes.push_back({SyncChange::Kind::Changed, threadId, {}});
}

void updateFlags(Database& db, const std::string& messageId, const FetchedMessage& now,
                 const Folder& folder, std::vector<SyncChange>& changes) {
  bool read = now.seen || folder.role == Role::Sent || folder.role == Role::Drafts;
  db.prepare("UPDATE mail_messages SET is_read = ? WHERE id = ?", read, messageId).run();
  // Labels are replaced as a whole, so a keyword removed on the server disappears here and the
  // positions start again from 0.
  db.prepare("DELETE FROM mail_message_labels WHERE message_id = ?", messageId).run();
  auto labels = labelsOf(now, folder);
  for (size_t i = 0; i < labels.size(); ++i) {
    db.prepare("INSERT OR IGNORE INTO mail_message_labels (message_id, position, path) VALUES (?, ?, ?)",
               messageId, static_cast<std::int64_t>(i), labels[i])
        .run();
  }
  // Without the new text the next sync would see the same difference again and report another
  // change.
  db.prepare("UPDATE imap_messages SET flags = ? WHERE message_id = ?", flagText(now), messageId).run();
  auto row = db.prepare("SELECT thread_id FROM mail_messages WHERE id = ?", messageId);
  if (!row.step()) return;
  std::string threadId = row.text(0);
  mail::rows::rebuildThread(db, threadId);
  changes.push_back({SyncChange::Kind::Changed, threadId, {}});
}

}  // namespace

std::string roleName(Role role) {
  switch (role) {
    case Role::Inbox: return "inbox";
    case Role::Sent: return "sent";
    case Role::Drafts: return "drafts";
    case Role::Archive: return "archive";
    case Role::Trash: return "trash";
    case Role::Spam: return "spam";
    case Role::All: return "all";
    case Role::Other: break;
  }
  return "other";
}

std::vector<Folder> foldersToSync(std::vector<Folder> folders) {
  // A message's id contains its folder, so syncing the all-mail folder too would store a second
  // copy of mail that is also in another folder.
  std::erase_if(folders, [](const Folder& f) { return f.role == Role::All; });
  // The inbox first: it is what the user looks at while the rest arrives.
  std::stable_partition(folders.begin(), folders.end(),
                        [](const Folder& f) { return f.role == Role::Inbox; });
  return folders;
}

std::vector<SyncChange> FolderSync::syncFolder(Session& session, const Folder& folder,
                                               const std::function<void(std::int64_t)>& fetched) {
  std::vector<SyncChange> changes;
  // Has to come first: flags and fetch take no folder name and work on the one selected here.
  FolderState state = session.select(folder.name);

  struct Known {
    std::string messageId;
    std::string flags;
  };
  std::uint32_t nextUid = 1;
  std::map<std::uint32_t, Known> known;
  db_.write([&](Database& db) {
    auto row = db.prepare("SELECT uid_validity, next_uid FROM imap_folders WHERE connection_id = ? "
                          "AND name = ?",
                          connectionId_, folder.name);
    bool have = row.step();
    if (have && row.integer(0) == state.uidValidity) {
      // Same validity, so fetching resumes where the last run stopped. In the other cases nextUid
      // stays 1 and the whole folder is fetched.
      nextUid = static_cast<std::uint32_t>(row.integer(1));
    } else if (have) {
      // The server renumbered the folder: what was stored for it says nothing any more.
      std::vector<std::string> stale;
      auto rows = db.prepare("SELECT message_id FROM imap_messages WHERE connection_id = ? AND folder = ?",
                             connectionId_, folder.name);
      while (rows.step()) stale.push_back(rows.text(0));
      for (const auto& id : stale) dropMessage(db, id, changes);
    }
    // The new validity is saved in the same transaction that drops the stale mail, so a failure
    // cannot leave old uids paired with the new value.
    db.prepare("INSERT INTO imap_folders (connection_id, name, role, uid_validity, next_uid) "
               "VALUES (?, ?, ?, ?, ?) ON CONFLICT(connection_id, name) DO UPDATE SET "
               "role = excluded.role, uid_validity = excluded.uid_validity, next_uid = excluded.next_uid",
               connectionId_, folder.name, roleName(folder.role),
               static_cast<std::int64_t>(state.uidValidity), static_cast<std::int64_t>(nextUid))
        .run();
    auto rows = db.prepare("SELECT uid, message_id, flags FROM imap_messages WHERE connection_id = ? "
                           "AND folder = ?",
                           connectionId_, folder.name);
    while (rows.step())
      known[static_cast<std::uint32_t>(rows.integer(0))] = {rows.text(1), rows.text(2)};
  });

  // Flags and removals of what is stored.
  if (!known.empty()) {
    std::map<std::uint32_t, FetchedMessage> present;
    // An empty folder is not asked for flags; present then stays empty and every known message is
    // dropped below.
    if (state.exists > 0)
      for (auto& m : session.flags()) present[m.uid] = std::move(m);
    db_.write([&](Database& db) {
      for (const auto& [uid, k] : known) {
        auto it = present.find(uid);
        // A message marked as deleted but not yet expunged is treated like one that is gone.
        if (it == present.end() || it->second.deleted) {
          dropMessage(db, k.messageId, changes);
          db.prepare("DELETE FROM imap_messages WHERE message_id = ?", k.messageId).run();
        } else if (flagText(it->second) != k.flags) {
          updateFlags(db, k.messageId, it->second, folder, changes);
        }
      }
    });
  }

  // New messages, a batch per transaction so a broken connection keeps what arrived.
  while (state.exists > 0 && (state.uidNext == 0 || nextUid < state.uidNext)) {
    auto batch = session.fetch(nextUid, kBatch, true);
    if (batch.empty()) {
      // An empty batch may be just a gap in the uids. With nextUid 1 and uidNext 500 the loop
      // moves on to 101, 201 and so on, and stops at 401 because 501 is past the end. When uidNext
      // is 0 there is no end to compare with, so the first empty batch finishes the folder.
      if (state.uidNext == 0 || nextUid + kBatch >= state.uidNext) break;
      nextUid += kBatch;
      continue;
    }
    db_.write([&](Database& db) {
      for (const auto& m : batch) {
        if (m.deleted) continue;
        // Makes a repeated uid harmless: what is already stored is not stored twice.
        auto exists = db.prepare("SELECT 1 FROM imap_messages WHERE connection_id = ? AND folder = ? "
                                 "AND uid = ?",
                                 connectionId_, folder.name, static_cast<std::int64_t>(m.uid));
        if (!exists.step()) storeMessage(db, connectionId_, folder, state.uidValidity, m, changes);
      }
      // Relies on the batch being in rising uid order: if the last uid is 137, the next run starts
      // at 138. It is saved together with the messages, so a rollback also takes back the
      // progress.
      nextUid = batch.back().uid + 1;
      db.prepare("UPDATE imap_folders SET next_uid = ? WHERE connection_id = ? AND name = ?",
                 static_cast<std::int64_t>(nextUid), connectionId_, folder.name)
          .run();
    });
    // Reported after the commit. Deleted and already stored messages are included, as the folder's
    // exists count includes them too.
    if (fetched) fetched(static_cast<std::int64_t>(batch.size()));
  }
  return changes;
}

std::vector<SyncChange> FolderSync::syncAll(Session& session,
                                            const std::function<void(SyncProgress)>& progress) {
  auto folders = foldersToSync(session.folders());
  SyncProgress p;
  // The total covers everything in the folders, not just new mail, so it suits a first import.
  // Selecting here does not replace the select in syncFolder.
  if (progress) {
    // Counting first so the import screen can show how far it is.
    for (const auto& f : folders) p.total += session.select(f.name).exists;
    progress(p);
  }
  std::vector<SyncChange> all;
  for (const auto& f : folders) {
    // An exception from here ends the whole run: later folders wait for the next sync, while
    // batches already committed stay.
    auto changes = syncFolder(session, f, [&](std::int64_t n) {
      p.done += n;
      if (progress) progress(p);
    });
    all.insert(all.end(), changes.begin(), changes.end());
  }
  // Folders that went away on the server take their mail along.
  db_.write([&](Database& db) {
    // The list of folders has to be complete, since mail in a folder missing from it is deleted.
    // The messages are collected first, so the query is finished before rows are removed.
    std::set<std::string> names;
    for (const auto& f : folders) names.insert(f.name);
    std::vector<std::pair<std::string, std::string>> gone;
    auto rows = db.prepare("SELECT message_id, folder FROM imap_messages WHERE connection_id = ?",
                           connectionId_);
    while (rows.step())
      if (!names.count(rows.text(1))) gone.emplace_back(rows.text(0), rows.text(1));
    for (const auto& [id, folder] : gone) dropMessage(db, id, all);
    for (const auto& [id, folder] : gone)
      db.prepare("DELETE FROM imap_folders WHERE connection_id = ? AND name = ?", connectionId_, folder).run();
  });
  return all;
}

// Turns a stored message id into its place on the server. Messages of another connection are not
// found, and on false both output arguments keep their old values.
bool FolderSync::locate(const std::string& messageId, std::string& folder, std::uint32_t& uid) {
  return db_.read([&](Database& db) {
    auto row = db.prepare("SELECT folder, uid FROM imap_messages WHERE message_id = ? AND connection_id = ?",
                          messageId, connectionId_);
    if (!row.step()) return false;
    folder = row.text(0);
    uid = static_cast<std::uint32_t>(row.integer(1));
    return true;
  });
}

}  // namespace tarvel::ls::imap
