/*
 * Writes messages with their recipients, labels and attachments as rows, reads them back as whole
 * messages, and derives from them what a thread list needs. The derived part is a JSON summary in
 * mail_threads plus one row in mail_thread_folders for each place the thread is listed.
 * insertMessage touches neither, so after a message is added or changed the thread has to go
 * through writeThread or rebuildThread, or its summary and listings stay behind. The ownership
 * lookups reach the user through the connection that a thread or message belongs to.
 */
#include "mail/store_rows.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "mail/outlook_folders.hpp"
#include "text_rules.hpp"

namespace tarvel::ls::mail::rows {

namespace {

bool hasLabel(const Message& m, const char* label) {
  return std::find(m.labels.begin(), m.labels.end(), label) != m.labels.end();
}

// Each closing bracket leaves a space so that words of neighbouring elements stay apart:
// <p>a</p><p>b</p> becomes a and b with two spaces between them, not ab.
std::string withoutTags(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char c : html) {
    if (c == '<') inTag = true;
    else if (c == '>') { inTag = false; out.push_back(' '); }
    else if (!inTag) out.push_back(c);
  }
  return out;
}

// The folded text that search narrows on. The HTML body is used only when there is no plain one,
// and attachment names are included so that a free word can find a message by its file. Recipients
// are left out.
std::string searchTextOf(const Message& m) {
  std::string text = m.subject + "\n" + m.from.name.value_or("") + " " + m.from.email + "\n" +
                     (m.bodyText.empty() ? withoutTags(m.bodyHtml) : m.bodyText);
  for (const auto& a : m.attachments) text += "\n" + a.filename;
  return caseFoldKey(text).value_or(text);
}

// Works because a composite id begins with its provider.
bool isOutlookId(const std::string& id) { return id.rfind("outlook:", 0) == 0; }

}  // namespace

// A move outranks the read state: an unread message that was archived reports archived, so code
// that needs the read state has to use is_read.
std::string statusOf(bool isRead, const std::optional<std::string>& moved) {
  if (moved) return *moved;
  return isRead ? "read" : "unread";
}

void insertMessage(Database& db, const StoredMessage& s) {
  const Message& m = s.message;
  // The search text must name the files that are really stored, so the copy takes its attachments
  // from `s` and ignores those already in the message.
  Message withFiles = m;
  withFiles.attachments.clear();
  for (const auto& a : s.attachments) withFiles.attachments.push_back(a.meta);
  db.prepare(
        "INSERT INTO mail_messages (id, thread_id, connection_id, from_email, from_name, subject, "
        "body_html, body_text, received_at, is_read, moved, message_meta, search_text) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        m.id, m.threadId, m.accountId, m.from.email, m.from.name, m.subject, m.bodyHtml, m.bodyText,
        m.receivedAt, s.isRead, s.moved,
        m.messageMeta.is_null() ? std::optional<std::string>() : m.messageMeta.dump(),
        searchTextOf(withFiles))
      .run();
  auto recipients = [&](const char* role, const std::vector<Participant>& people) {
    // The position keeps the order of the addresses, which loadMessages sorts by when reading them
    // back.
    for (size_t i = 0; i < people.size(); ++i) {
      db.prepare("INSERT INTO mail_recipients (message_id, role, position, email, name) "
                 "VALUES (?, ?, ?, ?, ?)",
                 m.id, role, static_cast<std::int64_t>(i), people[i].email, people[i].name)
          .run();
    }
  };
  recipients("to", m.to);
  recipients("cc", m.cc);
  recipients("bcc", m.bcc);
  for (size_t i = 0; i < m.labels.size(); ++i) {
    // A label that would violate a uniqueness rule of the table is skipped instead of failing the
    // whole insert.
    db.prepare("INSERT OR IGNORE INTO mail_message_labels (message_id, position, path) "
               "VALUES (?, ?, ?)",
               m.id, static_cast<std::int64_t>(i), m.labels[i])
        .run();
  }
  for (size_t i = 0; i < s.attachments.size(); ++i) {
    const auto& a = s.attachments[i];
    auto stmt = db.prepare(
        "INSERT INTO mail_attachments (message_id, id, position, filename, mime_type, size_bytes, "
        "is_inline, content_id, content, generator) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        m.id, a.meta.id, static_cast<std::int64_t>(i), a.meta.filename, a.meta.mimeType,
        a.meta.sizeBytes, a.meta.isInline, a.meta.contentId);
    // The first eight values were bound by prepare; 9 is the content and 10 the generator. Without
    // bytes the content is stored as NULL, which extractAttachmentText tests for.
    if (a.bytes) {
      stmt.bind(9, Blob{*a.bytes});
    } else {
      stmt.bind(9, nullptr);
    }
    stmt.bind(10, a.generator);
    stmt.run();
  }
}

std::vector<Message> loadMessages(Database& db, const char* where, const std::string& value) {
  std::vector<Message> out;
  std::map<std::string, size_t> index;
  // `where` becomes part of the SQL text, so it must never hold outside input; that belongs in
  // `value`. The same condition selects the ids for the three follow-up queries, so a whole thread
  // takes four statements however many messages it has.
  const std::string ids = std::string("SELECT m.id FROM mail_messages m WHERE ") + where;
  {
    auto rows = db.prepare(
        std::string("SELECT m.id, m.connection_id, m.thread_id, m.from_email, m.from_name, "
                    "m.subject, m.body_html, m.body_text, m.received_at, m.is_read, m.moved, "
                    "m.message_meta FROM mail_messages m WHERE ") +
            where + " ORDER BY m.received_at, m.id",
        value);
    while (rows.step()) {
      Message m;
      m.id = rows.text(0);
      m.accountId = rows.text(1);
      m.threadId = rows.text(2);
      m.from = {rows.text(3), rows.optionalText(4)};
      m.subject = rows.text(5);
      m.bodyHtml = rows.text(6);
      m.bodyText = rows.text(7);
      m.receivedAt = rows.text(8);
      m.status = statusOf(rows.integer(9) != 0, rows.optionalText(10));
      auto meta = rows.optionalText(11);
      m.messageMeta = meta ? json::parse(*meta) : json(nullptr);
      // The position has to be noted before the message is moved into `out`, as its id may be gone
      // afterwards. The queries below use it to hang their rows on the right message.
      index[m.id] = out.size();
      out.push_back(std::move(m));
    }
  }
  if (out.empty()) return out;
  {
    auto rows = db.prepare("SELECT message_id, role, email, name FROM mail_recipients WHERE "
                           "message_id IN (" + ids + ") ORDER BY message_id, role, position",
                           value);
    while (rows.step()) {
      Message& m = out[index.at(rows.text(0))];
      std::string role = rows.text(1);
      // Any role other than to or cc ends up in bcc.
      auto& list = role == "to" ? m.to : role == "cc" ? m.cc : m.bcc;
      list.push_back({rows.text(2), rows.optionalText(3)});
    }
  }
  {
    auto rows = db.prepare("SELECT message_id, path FROM mail_message_labels WHERE message_id IN (" +
                               ids + ") ORDER BY message_id, position, path",
                           value);
    while (rows.step()) out[index.at(rows.text(0))].labels.push_back(rows.text(1));
  }
  {
    auto rows = db.prepare(
        "SELECT message_id, id, filename, mime_type, size_bytes, is_inline, content_id FROM "
        "mail_attachments WHERE message_id IN (" + ids + ") ORDER BY message_id, position",
        value);
    while (rows.step()) {
      Attachment a{rows.text(1), rows.text(2), rows.text(3), rows.integer(4), rows.integer(5) != 0,
                   rows.optionalText(6)};
      out[index.at(rows.text(0))].attachments.push_back(std::move(a));
    }
  }
  return out;
}

std::optional<ThreadMeta> threadMeta(Database& db, const std::string& threadId) {
  auto row = db.prepare("SELECT id, connection_id, outlook_folder, is_muted, user_action FROM "
                        "mail_threads WHERE id = ?",
                        threadId);
  if (!row.step()) return std::nullopt;
  return ThreadMeta{row.text(0), row.text(1), row.optionalText(2), row.integer(3) != 0,
                    row.optionalText(4)};
}

// False both for a thread that does not exist and for one of another user, so a caller cannot tell
// the two apart.
bool ownsThread(Database& db, std::int64_t userId, const std::string& threadId) {
  auto row = db.prepare("SELECT 1 FROM mail_threads t JOIN connections c ON c.id = t.connection_id "
                        "WHERE t.id = ? AND c.user_id = ?",
                        threadId, userId);
  return row.step();
}

std::optional<std::string> ownedMessageThread(Database& db, std::int64_t userId,
                                              const std::string& messageId) {
  auto row = db.prepare("SELECT m.thread_id FROM mail_messages m JOIN connections c ON "
                        "c.id = m.connection_id WHERE m.id = ? AND c.user_id = ?",
                        messageId, userId);
  if (!row.step()) return std::nullopt;
  return row.text(0);
}

// Each message adds one folder, then the first match in a fixed order wins: a thread with one
// archived and one inbox message is filed in the inbox, and trash wins only when nothing else is
// present. Without messages the answer is inbox.
std::string primaryFolder(const std::vector<Message>& messages,
                          const std::optional<std::string>& outlookFolder, bool outlook) {
  std::set<std::string> in;
  for (const auto& m : messages) {
    if (m.status == "trashed" || m.status == "spam") {
      in.insert(m.status == "trashed" ? "trash" : "spam");
    } else if (hasLabel(m, "draft")) {
      in.insert("drafts");
    } else if (m.status == "archived") {
      in.insert("archive");
    } else if (!hasLabel(m, "SENT")) {
      in.insert("inbox");
    } else {
      in.insert("sent");
    }
  }
  for (const char* f : {"inbox", "drafts", "archive", "sent", "spam", "trash"}) {
    if (!in.count(f)) continue;
    // For Outlook the inbox result gives way to the thread's own folder, taken from the first of
    // its listings.
    if (std::string(f) == "inbox" && outlook && outlookFolder)
      return outlookListings(*outlookFolder).front().first;
    return f;
  }
  return "inbox";
}

void writeThread(Database& db, const ThreadMeta& meta, const std::vector<Message>& messages) {
  std::vector<const Message*> pointers;
  for (const auto& m : messages) pointers.push_back(&m);
  Thread t = summarize(meta.id, meta.connectionId, pointers);
  // Muting and the user action belong to the thread and cannot be derived from its messages. They
  // are set before the JSON is made so that the summary agrees with the columns.
  t.isMuted = meta.isMuted;
  t.userActionType = meta.userAction;
  json summary = toJson(t);
  // An existing row is updated in place and keeps its connection_id.
  db.prepare("INSERT INTO mail_threads (id, connection_id, outlook_folder, is_muted, user_action, "
             "last_active_at, summary) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
             "outlook_folder = excluded.outlook_folder, is_muted = excluded.is_muted, "
             "user_action = excluded.user_action, last_active_at = excluded.last_active_at, "
             "summary = excluded.summary",
             meta.id, meta.connectionId, meta.outlookFolder, meta.isMuted, meta.userAction,
             t.lastActiveAt, summary.dump())
      .run();

  // Where the thread is listed: per message, then together.
  std::set<std::pair<std::string, std::string>> listings;
  bool outlook = isOutlookId(meta.id);
  for (const auto& m : messages) {
    if (m.status == "trashed") {
      listings.insert({"trash", ""});
    } else if (m.status == "spam") {
      listings.insert({"spam", ""});
    } else if (hasLabel(m, "draft")) {
      listings.insert({"drafts", ""});
    } else {
      bool mine = hasLabel(m, "SENT");
      // Unlike in primaryFolder, one message can count twice here: a sent message that was
      // archived is listed under both sent and archive.
      if (mine) listings.insert({"sent", ""});
      if (m.status == "archived") {
        listings.insert({"archive", ""});
      } else if (!mine) {
        if (outlook && meta.outlookFolder) {
          for (auto& l : outlookListings(*meta.outlookFolder)) listings.insert(l);
        } else {
          listings.insert({"inbox", ""});
          if (outlook) listings.insert({"inbox_nested", ""});
        }
      }
    }
  }
  // Old listings are cleared first; otherwise a thread moved from the inbox to the archive would
  // still show up in the inbox.
  db.prepare("DELETE FROM mail_thread_folders WHERE thread_id = ?", meta.id).run();
  for (const auto& [folder, subfolder] : listings) {
    db.prepare("INSERT INTO mail_thread_folders (thread_id, connection_id, folder, subfolder, "
               "last_active_at) VALUES (?, ?, ?, ?, ?)",
               meta.id, meta.connectionId, folder, subfolder, t.lastActiveAt)
        .run();
  }
}

// Does nothing for a thread that has no row yet; a new thread needs writeThread with its own meta
// first.
void rebuildThread(Database& db, const std::string& threadId) {
  auto meta = threadMeta(db, threadId);
  if (!meta) return;
  writeThread(db, *meta, loadMessages(db, "m.thread_id = ?", threadId));
}

}  // namespace tarvel::ls::mail::rows
