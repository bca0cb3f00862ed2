// The reading half of the mailbox store, and seeding.
#include "mail/mail_store.hpp"

#include <algorithm>
#include <map>

#include "mail/sample_files.hpp"
#include "mail/store_rows.hpp"
#include "text_rules.hpp"

namespace tarvel::ls::mail {

namespace {

// Pairs each attachment with the file description at the same index, so both lists must be equally
// long. No bytes are stored: the content stays empty and a recipe of the form "kind:seed" is kept
// instead, which MailStore::attachment turns back into the file.
std::vector<rows::StoredAttachment> sampleAttachments(const SampleMessage& m) {
  std::vector<rows::StoredAttachment> out;
  for (size_t i = 0; i < m.message.attachments.size(); ++i) {
    const auto& source = m.files[i];
    std::string kind;
    for (const auto& k : fileKinds())
      if (k.kind == source.kind) kind = k.name;
    out.push_back({m.message.attachments[i], std::nullopt, kind + ":" + std::to_string(source.seed)});
  }
  return out;
}

}  // namespace

// The comparison is exact, so "Inbox" is not a list folder.
bool isListFolder(const std::string& folder) {
  for (const char* f : {"inbox", "sent", "drafts", "archive", "trash", "spam", "inbox_nested",
                        "outlook_mailbox_nested"})
    if (folder == f) return true;
  return false;
}

// Works on the database it is given and opens no transaction itself; without the caller's, a
// failure halfway would leave the old mail deleted and the new mail incomplete.
std::int64_t MailStore::seed(Database& db, const SampleOwner& owner, const SampleMailbox& box,
                             std::int64_t nowMs) {
  db.prepare("DELETE FROM mail_threads WHERE connection_id = ?", owner.connectionId).run();
  db.prepare("DELETE FROM mail_labels WHERE connection_id = ?", owner.connectionId).run();
  for (const auto& path : box.labels) {
    // A path that occurs twice in the sample is stored once.
    db.prepare("INSERT OR IGNORE INTO mail_labels (connection_id, path, created_at) VALUES (?, ?, ?)",
               owner.connectionId, path, isoTime(nowMs))
        .run();
  }
  std::int64_t count = 0;
  for (const auto& t : box.threads) {
    rows::ThreadMeta meta{t.id, owner.connectionId, t.outlookFolder, t.isMuted, t.userActionType};
    std::vector<Message> messages;
    for (const auto& m : t.messages) messages.push_back(m.message);
    // writeThread receives the messages of the whole thread before any of them is stored, since it
    // works from this list. The rows follow one by one; send and deliver keep the same order.
    rows::writeThread(db, meta, messages);
    for (const auto& m : t.messages) {
      rows::insertMessage(db, {m.message, m.isRead, m.moved, sampleAttachments(m)});
      ++count;
    }
  }
  return count;
}

std::vector<OwnedConnection> MailStore::connections(std::int64_t userId) {
  return db_.read([&](Database& db) {
    std::vector<OwnedConnection> out;
    auto rows = db.prepare("SELECT id, provider, email, display_name FROM connections WHERE "
                           "user_id = ? ORDER BY created_at, id",
                           userId);
    while (rows.step())
      out.push_back({rows.text(0), rows.text(1), rows.text(2), rows.optionalText(3)});
    return out;
  });
}

// Searches only the user's own connections, so a foreign id gives the same empty result as an
// unknown one.
std::optional<OwnedConnection> MailStore::connection(std::int64_t userId, const std::string& id) {
  for (auto& c : connections(userId))
    if (c.id == id) return c;
  return std::nullopt;
}

// Performs no ownership check: the connection ids in the query must already be known to be the
// user's.
std::vector<Thread> MailStore::threads(const ListQuery& query) {
  return db_.read([&](Database& db) {
    std::vector<Thread> out;
    // "~" sorts after every ISO time, so no `before` lists from the newest.
    std::string before = query.before.value_or("~");
    // Each connection is asked for a full page, because all the newest threads may lie in one of
    // them. With a limit of 100 and three connections, at most 300 rows are merged, sorted and cut
    // to 100; a row past the first 100 of its own connection could not make the page anyway.
    for (const auto& connectionId : query.connectionIds) {
      auto rows = db.prepare(
          "SELECT t.summary FROM mail_thread_folders f JOIN mail_threads t ON t.id = f.thread_id "
          "WHERE f.connection_id = ? AND f.folder = ? AND f.subfolder = ? AND "
          "f.last_active_at < ? ORDER BY f.last_active_at DESC, f.thread_id DESC LIMIT ?",
          connectionId, query.folder, query.subfolder, before, query.limit);
      while (rows.step()) {
        Thread t = threadFrom(json::parse(rows.text(0)));
        // One thread can be listed in several folders while its summary is stored once, so the
        // folder asked for is filled in here.
        t.folder = query.folder;
        out.push_back(std::move(t));
      }
    }
    // Must order as the SQL above does: newest first, then the higher id. ISO times in one format
    // sort as text in time order.
    std::stable_sort(out.begin(), out.end(), [](const Thread& a, const Thread& b) {
      return a.lastActiveAt != b.lastActiveAt ? a.lastActiveAt > b.lastActiveAt : a.id > b.id;
    });
    if (out.size() > static_cast<size_t>(query.limit)) out.resize(static_cast<size_t>(query.limit));
    return out;
  });
}

std::optional<ThreadWithMessages> MailStore::thread(std::int64_t userId,
                                                    const std::string& threadId) {
  return db_.read([&](Database& db) -> std::optional<ThreadWithMessages> {
    if (!rows::ownsThread(db, userId, threadId)) return std::nullopt;
    auto summary = db.prepare("SELECT summary, outlook_folder FROM mail_threads WHERE id = ?", threadId);
    // The result needs no test, because the ownership check in the same read has already found the
    // thread.
    summary.step();
    ThreadWithMessages out{threadFrom(json::parse(summary.text(0))),
                           rows::loadMessages(db, "m.thread_id = ?", threadId)};
    // The folder is worked out from the messages and the stored Outlook folder. rfind with
    // position 0 is a starts-with test: an id beginning "outlook:" gives true, one with that text
    // further on gives false.
    out.thread.folder = rows::primaryFolder(out.messages, summary.optionalText(1),
                                            threadId.rfind("outlook:", 0) == 0);
    return out;
  });
}

std::optional<Message> MailStore::message(std::int64_t userId, const std::string& messageId) {
  return db_.read([&](Database& db) -> std::optional<Message> {
    // Ownership is settled before anything is loaded, so the caller cannot tell another user's
    // message from a missing one.
    if (!rows::ownedMessageThread(db, userId, messageId)) return std::nullopt;
    auto found = rows::loadMessages(db, "m.id = ?", messageId);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
  });
}

std::optional<AttachmentFile> MailStore::attachment(std::int64_t userId,
                                                    const std::string& messageId,
                                                    const std::string& attachmentId) {
  return db_.read([&](Database& db) -> std::optional<AttachmentFile> {
    if (!rows::ownedMessageThread(db, userId, messageId)) return std::nullopt;
    // Both ids are needed: attachment ids such as "att-1" are numbered per message and recur
    // across the mailbox.
    auto row = db.prepare("SELECT id, filename, mime_type, size_bytes, is_inline, content_id, "
                          "content, generator FROM mail_attachments WHERE message_id = ? AND id = ?",
                          messageId, attachmentId);
    if (!row.step()) return std::nullopt;
    AttachmentFile out{{row.text(0), row.text(1), row.text(2), row.integer(3), row.integer(4) != 0,
                        row.optionalText(5)},
                       {}};
    // A stored recipe is split at its colon: "pdf:42" would give the kind "pdf" and the seed 42,
    // from which the bytes are made again on every request. An unknown kind yields nothing.
    // Without a recipe the stored bytes are returned.
    if (auto generator = row.optionalText(7)) {
      auto colon = generator->find(':');
      auto kind = fileKindNamed(generator->substr(0, colon));
      if (!kind) return std::nullopt;
      out.bytes = makeSampleFile(kind->kind, std::stoull(generator->substr(colon + 1)));
    } else {
      out.bytes = row.blob(6);
    }
    return out;
  });
}

// Takes no user, so the caller must have checked the connection. Only rows without a subfolder
// count, and a thread listed in two folders counts in both.
std::vector<FolderCount> MailStore::folderCounts(const std::string& connectionId) {
  return db_.read([&](Database& db) {
    std::vector<FolderCount> out;
    auto rows = db.prepare("SELECT folder, COUNT(*) FROM mail_thread_folders WHERE "
                           "connection_id = ? AND subfolder = '' GROUP BY folder ORDER BY folder",
                           connectionId);
    while (rows.step()) out.push_back({rows.text(0), rows.integer(1)});
    return out;
  });
}

std::int64_t MailStore::threadCount(const std::string& connectionId) {
  return db_.read([&](Database& db) {
    auto row = db.prepare("SELECT COUNT(*) FROM mail_threads WHERE connection_id = ?", connectionId);
    row.step();
    return row.integer(0);
  });
}

// Gathers up to `limit` messages per connection, then sorts them together and cuts the list, in
// the same way as threads.
std::vector<Message> MailStore::recentlySent(const std::vector<std::string>& connectionIds,
                                             int limit) {
  return db_.read([&](Database& db) {
    std::vector<Message> out;
    for (const auto& connectionId : connectionIds) {
      std::vector<std::string> ids;
      // The label is compared exactly; send stores it in capitals as well.
      auto rows = db.prepare(
          "SELECT m.id FROM mail_messages m JOIN mail_message_labels l ON l.message_id = m.id AND "
          "l.path = 'SENT' WHERE m.connection_id = ? ORDER BY m.received_at DESC LIMIT ?",
          connectionId, limit);
      while (rows.step()) ids.push_back(rows.text(0));
      for (const auto& id : ids)
        for (auto& m : rows::loadMessages(db, "m.id = ?", id)) out.push_back(std::move(m));
    }
    std::sort(out.begin(), out.end(),
              [](const Message& a, const Message& b) { return a.receivedAt > b.receivedAt; });
    if (out.size() > static_cast<size_t>(limit)) out.resize(static_cast<size_t>(limit));
    return out;
  });
}

// A path that exists in two connections comes back as two pairs, next to each other because the
// path sorts first.
std::vector<std::pair<std::string, std::string>> MailStore::labels(std::int64_t userId) {
  return db_.read([&](Database& db) {
    std::vector<std::pair<std::string, std::string>> out;
    auto rows = db.prepare("SELECT l.connection_id, l.path FROM mail_labels l JOIN connections c "
                           "ON c.id = l.connection_id WHERE c.user_id = ? ORDER BY l.path, "
                           "c.created_at, c.id",
                           userId);
    while (rows.step()) out.emplace_back(rows.text(0), rows.text(1));
    return out;
  });
}

// Creating a label that already exists changes nothing, not even its creation time. The connection
// must be checked by the caller.
void MailStore::createLabel(const std::string& connectionId, const std::string& path) {
  db_.write([&](Database& db) {
    db.prepare("INSERT OR IGNORE INTO mail_labels (connection_id, path, created_at) VALUES (?, ?, ?)",
               connectionId, path, isoTime(clock_.nowMs()))
        .run();
  });
}

// Returns the thread id and its subject, the latter read from the stored summary. Sent messages
// that were archived, trashed or marked as spam are passed over, so an older one may be chosen.
std::optional<std::pair<std::string, std::string>> MailStore::latestSentThread(
    const std::string& connectionId) {
  return db_.read([&](Database& db) -> std::optional<std::pair<std::string, std::string>> {
    auto row = db.prepare(
        "SELECT m.thread_id, json_extract(t.summary, '$.subject') FROM mail_messages m "
        "JOIN mail_threads t ON t.id = m.thread_id JOIN mail_message_labels l ON "
        "l.message_id = m.id AND l.path = 'SENT' WHERE m.connection_id = ? AND m.moved IS NULL "
        "ORDER BY m.received_at DESC LIMIT 1",
        connectionId);
    if (!row.step()) return std::nullopt;
    return std::make_pair(row.text(0), row.text(1));
  });
}

}  // namespace tarvel::ls::mail
