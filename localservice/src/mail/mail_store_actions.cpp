// The changing half of the mailbox store: moves, read marks, labels, meeting answers, sending
// and newly arrived mail. Each change rebuilds the thread's summary and listings in the same
// transaction.
#include <algorithm>

#include "crypto.hpp"
#include "mail/label_rules.hpp"
#include "mail/mail_store.hpp"
#include "mail/store_rows.hpp"
#include "storage_quota.hpp"

namespace tarvel::ls::mail {

// A move is recorded on the messages, not on the thread; rebuildThread then brings the summary and
// folder listings in line. A thread that is not the user's returns false before anything is
// written.
bool MailStore::move(std::int64_t userId, const std::string& threadId, Move move) {
  return db_.write([&](Database& db) {
    if (!rows::ownsThread(db, userId, threadId)) return false;
    switch (move) {
      case Move::Archive:
        // Drafts stay drafts; mail already in the trash or spam stays there.
        db.prepare("UPDATE mail_messages SET moved = 'archived' WHERE thread_id = ? AND "
                   "moved IS NULL AND id NOT IN (SELECT message_id FROM mail_message_labels "
                   "WHERE path = 'draft')",
                   threadId)
            .run();
        break;
      // Unlike archiving, this overwrites the mark on every message, drafts and archived or spam
      // mail included. The earlier mark is not kept.
      case Move::Trash:
        db.prepare("UPDATE mail_messages SET moved = 'trashed' WHERE thread_id = ?", threadId).run();
        break;
      case Move::Spam:
        db.prepare("UPDATE mail_messages SET moved = 'spam' WHERE thread_id = ?", threadId).run();
        break;
      // Clears the mark and does not bring back the previous one: a thread that was archived and
      // then trashed comes back unarchived.
      case Move::Restore:
        db.prepare("UPDATE mail_messages SET moved = NULL WHERE thread_id = ?", threadId).run();
        break;
    }
    // Has to run after the updates and inside the same transaction, otherwise the lists would go
    // on showing the thread in its old place.
    rows::rebuildThread(db, threadId);
    return true;
  });
}

bool MailStore::markRead(std::int64_t userId, const std::string& messageId, bool read) {
  return db_.write([&](Database& db) {
    // One lookup both proves ownership and gives the thread to rebuild.
    auto threadId = rows::ownedMessageThread(db, userId, messageId);
    if (!threadId) return false;
    db.prepare("UPDATE mail_messages SET is_read = ? WHERE id = ?", read, messageId).run();
    rows::rebuildThread(db, *threadId);
    return true;
  });
}

// Paths are stored exactly as given. Normalising them and refusing the system markers
// (label_rules) is up to the caller.
bool MailStore::changeLabels(std::int64_t userId, const std::string& messageId,
                             const std::vector<std::string>& add,
                             const std::vector<std::string>& remove) {
  return db_.write([&](Database& db) {
    auto threadId = rows::ownedMessageThread(db, userId, messageId);
    if (!threadId) return false;
    auto connection = db.prepare("SELECT connection_id FROM mail_messages WHERE id = ?", messageId);
    connection.step();
    std::string connectionId = connection.text(0);
    // Removals come first, so a path in both lists ends up present, at the end of the message's
    // labels.
    for (const auto& path : remove)
      db.prepare("DELETE FROM mail_message_labels WHERE message_id = ? AND path = ?", messageId, path)
          .run();
    for (const auto& path : add) {
      // The new label goes after the highest position in use: with labels at 0, 1 and 3 it gets 4,
      // and on a message without labels COALESCE gives -1 + 1 = 0. A label the message already has
      // keeps its place.
      db.prepare("INSERT OR IGNORE INTO mail_message_labels (message_id, position, path) VALUES "
                 "(?, (SELECT COALESCE(MAX(position), -1) + 1 FROM mail_message_labels WHERE "
                 "message_id = ?), ?)",
                 messageId, messageId, path)
          .run();
      // The connection's own label list grows along. Removing a label from a message does not take
      // it off that list, so it stays available.
      db.prepare("INSERT OR IGNORE INTO mail_labels (connection_id, path, created_at) VALUES (?, ?, ?)",
                 connectionId, path, isoTime(clock_.nowMs()))
          .run();
    }
    rows::rebuildThread(db, *threadId);
    return true;
  });
}

std::optional<bool> MailStore::respondToMeeting(std::int64_t userId, const std::string& messageId,
                                                const std::string& action) {
  return db_.write([&](Database& db) -> std::optional<bool> {
    if (!rows::ownedMessageThread(db, userId, messageId)) return std::nullopt;
    auto row = db.prepare("SELECT message_meta FROM mail_messages WHERE id = ?", messageId);
    row.step();
    auto meta = row.optionalText(0);
    if (!meta) return false;
    json parsed = json::parse(*meta);
    // The key is tested first because indexing a missing one would insert a null, on which value()
    // throws.
    if (!parsed.contains("outlook") ||
        parsed["outlook"].value("meetingMessageType", "") != "meetingRequest")
      return false;
    // A second answer replaces the first; the rest of the metadata is written back with it.
    parsed["outlook"]["responseStatus"] = action;
    db.prepare("UPDATE mail_messages SET message_meta = ? WHERE id = ?", parsed.dump(), messageId).run();
    return true;
  });
}

// Stores the message as sent mail and returns it; no server is contacted here. Marking the source
// thread, writing the thread and inserting the message share one transaction.
std::optional<Message> MailStore::send(const OwnedConnection& from, const Outgoing& mail) {
  std::int64_t now = clock_.nowMs();
  return db_.write([&](Database& db) -> std::optional<Message> {
    std::int64_t userId = 0;
    {
      // The user is taken from the connection row itself, and the ownership checks below use that
      // id. A connection that no longer exists ends the call with nothing.
      auto row = db.prepare("SELECT user_id FROM connections WHERE id = ?", from.id);
      if (!row.step()) return std::nullopt;
      userId = row.integer(0);
    }
    std::optional<rows::ThreadMeta> joined;
    for (const auto* source : {&mail.inReplyToMailId, &mail.forwardSourceMailId}) {
      if (!*source) continue;
      auto threadId = rows::ownedMessageThread(db, userId, **source);
      if (!threadId) return std::nullopt;
      auto meta = rows::threadMeta(db, *threadId);
      bool reply = source == &mail.inReplyToMailId;
      meta->userAction = reply ? "replied" : "forwarded";
      // Only a reply from the mailbox that holds the thread joins it; its "replied" mark is then
      // written together with the new message further down. A forward, or a reply from another
      // mailbox, just marks the source thread here, and the new mail starts a thread of its own.
      if (reply && meta->connectionId == from.id) {
        joined = meta;
      } else {
        rows::writeThread(db, *meta, rows::loadMessages(db, "m.thread_id = ?", meta->id));
      }
    }
    // One random part serves both ids, with "t" before it for the thread and "m" for the message.
    // deliverCopies begins that part with "r" instead of "s".
    std::string own = "s" + randomToken().substr(0, 12);
    rows::ThreadMeta meta = joined.value_or(
        rows::ThreadMeta{compositeId(from.provider, from.id, "t" + own), from.id, {}, false, {}});

    rows::StoredMessage stored;
    Message& m = stored.message;
    m.id = compositeId(from.provider, from.id, "m" + own);
    m.accountId = from.id;
    m.threadId = meta.id;
    m.from = {from.email, from.displayName};
    m.to = mail.to;
    m.cc = mail.cc;
    m.bcc = mail.bcc;
    m.subject = mail.subject;
    m.bodyHtml = mail.bodyHtml;
    m.bodyText = mail.bodyText;
    m.receivedAt = isoTime(now);
    // recentlySent and latestSentThread look for exactly this spelling.
    m.labels = {"SENT"};
    if (mail.scheduled) m.labels.push_back("scheduled");
    m.messageMeta = nullptr;
    m.status = "read";
    for (size_t i = 0; i < mail.attachments.size(); ++i) {
      const auto& a = mail.attachments[i];
      // The stored form holds the bytes, while the message returned to the caller gets only the
      // description. Numbering starts again at "att-1" for every message.
      stored.attachments.push_back(
          {{"att-" + std::to_string(i + 1), a.filename, a.mimeType,
            static_cast<std::int64_t>(a.bytes.size()), a.isInline, a.contentId},
           a.bytes,
           std::nullopt});
      m.attachments.push_back(stored.attachments.back().meta);
    }
    // writeThread needs the complete thread, so a joined one is loaded first and the new message
    // is added at the end.
    auto messages = joined ? rows::loadMessages(db, "m.thread_id = ?", meta.id) : std::vector<Message>{};
    messages.push_back(m);
    rows::writeThread(db, meta, messages);
    rows::insertMessage(db, stored);
    return m;
  });
}

// All copies are written in one transaction. The result lists the copies actually stored, so it
// can be shorter than the list of recipients, or empty.
std::vector<MailStore::Copy> MailStore::deliverCopies(const OwnedConnection& from, const Outgoing& mail,
                                                     std::int64_t quotaBytes) {
  std::int64_t now = clock_.nowMs();
  return db_.write([&](Database& db) {
    struct Box {
      std::string id, provider;
      std::int64_t userId;
    };
    std::vector<Box> boxes;
    for (const auto* list : {&mail.to, &mail.cc, &mail.bcc}) {
      for (const auto& p : *list) {
        // Only a mailbox whose owner proved to hold the address receives its mail.
        auto rows = db.prepare(
            "SELECT id, provider, user_id FROM connections WHERE lower(email) = lower(?) AND "
            "address_proven = 1",
            p.email);
        while (rows.step()) {
          Box box{rows.text(0), rows.text(1), rows.integer(2)};
          bool seen = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.id == box.id; });
          if (!seen) boxes.push_back(std::move(box));
        }
      }
    }
    // The plain text counts twice. A subject of 10 bytes, a text of 100, HTML of 500 and one file
    // of 1,000 come to 10 + 200 + 500 + 1,000 = 1,710.
    std::int64_t size = static_cast<std::int64_t>(mail.subject.size() + 2 * mail.bodyText.size() +
                                                  mail.bodyHtml.size());
    for (const auto& a : mail.attachments) size += static_cast<std::int64_t>(a.bytes.size());
    std::vector<Copy> out;
    for (const auto& box : boxes) {
      // Measured again for each box, after the earlier copies were written, since one user may own
      // several of them. Reaching the quota exactly is allowed: 290 stored plus 1,710 fits in
      // 2,000. A box that is too full is skipped without an error, and the others still get their
      // copy.
      if (storedBytes(db, box.userId) + size > quotaBytes) continue;
      std::string own = "r" + randomToken().substr(0, 12);
      rows::ThreadMeta meta{compositeId(box.provider, box.id, "t" + own), box.id, {}, false, {}};
      rows::StoredMessage stored;
      // The read flag of the stored row and the status of the returned message are set separately
      // and must agree.
      stored.isRead = false;
      Message& m = stored.message;
      m.id = compositeId(box.provider, box.id, "m" + own);
      m.accountId = box.id;
      m.threadId = meta.id;
      m.from = {from.email, from.displayName};
      m.to = mail.to;
      // The copy carries To and Cc but leaves bcc empty, so that recipients do not learn who was
      // addressed blind.
      m.cc = mail.cc;
      m.subject = mail.subject;
      m.bodyHtml = mail.bodyHtml;
      m.bodyText = mail.bodyText;
      m.receivedAt = isoTime(now);
      m.messageMeta = nullptr;
      m.status = "unread";
      for (size_t i = 0; i < mail.attachments.size(); ++i) {
        const auto& a = mail.attachments[i];
        stored.attachments.push_back({{"att-" + std::to_string(i + 1), a.filename, a.mimeType,
                                       static_cast<std::int64_t>(a.bytes.size()), a.isInline, a.contentId},
                                      a.bytes,
                                      std::nullopt});
        m.attachments.push_back(stored.attachments.back().meta);
      }
      rows::writeThread(db, meta, {m});
      rows::insertMessage(db, stored);
      out.push_back({box.userId, m});
    }
    return out;
  });
}

// Files only the last message of the given thread, which therefore must not be empty. The owner
// argument is not used; a new thread takes its connection from the message.
Message MailStore::deliver(const SampleOwner&, const SampleThread& arrived) {
  return db_.write([&](Database& db) {
    const SampleMessage& s = arrived.messages.back();
    auto meta = rows::threadMeta(db, arrived.id);
    // A known thread keeps its stored metadata, such as its muted state, and gains the message; an
    // unknown id starts a thread with default values.
    rows::ThreadMeta use = meta.value_or(rows::ThreadMeta{arrived.id, s.message.accountId, {}, false, {}});
    auto messages = meta ? rows::loadMessages(db, "m.thread_id = ?", arrived.id) : std::vector<Message>{};
    messages.push_back(s.message);
    rows::writeThread(db, use, messages);
    rows::insertMessage(db, {s.message, s.isRead, s.moved, {}});
    return s.message;
  });
}

}  // namespace tarvel::ls::mail

namespace tarvel::ls::mail {

// A watch whose time has passed counts as none, though its row stays in the table. The comparison
// is on text, so expiry times must be stored in the format isoTime gives.
std::optional<std::string> MailStore::watchExpiry(const std::string& connectionId) {
  return db_.read([&](Database& db) -> std::optional<std::string> {
    auto row = db.prepare("SELECT expires_at FROM mail_watches WHERE connection_id = ? AND expires_at > ?",
                          connectionId, isoTime(clock_.nowMs()));
    if (!row.step()) return std::nullopt;
    return row.text(0);
  });
}

void MailStore::setWatch(const std::string& connectionId,
                         const std::optional<std::string>& expiresAt) {
  db_.write([&](Database& db) {
    if (expiresAt) {
      // Each connection has at most one watch: setting it again moves the end time instead of
      // adding a row.
      db.prepare("INSERT INTO mail_watches (connection_id, expires_at) VALUES (?, ?) ON "
                 "CONFLICT(connection_id) DO UPDATE SET expires_at = excluded.expires_at",
                 connectionId, *expiresAt)
          .run();
    } else {
      db.prepare("DELETE FROM mail_watches WHERE connection_id = ?", connectionId).run();
    }
  });
}

// EXISTS lists a connection once however many threads it has, where a join would repeat it for
// each thread.
std::vector<std::pair<std::int64_t, OwnedConnection>> MailStore::mailboxes() {
  return db_.read([&](Database& db) {
    std::vector<std::pair<std::int64_t, OwnedConnection>> out;
    auto rows = db.prepare(
        "SELECT c.user_id, c.id, c.provider, c.email, c.display_name FROM connections c WHERE "
        "EXISTS (SELECT 1 FROM mail_threads t WHERE t.connection_id = c.id) ORDER BY c.created_at, c.id");
    while (rows.step())
      out.push_back({rows.integer(0), {rows.text(1), rows.text(2), rows.text(3), rows.optionalText(4)}});
    return out;
  });
}

}  // namespace tarvel::ls::mail
