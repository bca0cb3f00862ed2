// Sending from an own mailbox: the engine writes the message, SMTP submits it, IMAP files it.
#include <ctime>

#include "crypto.hpp"
#include "imap/folder_sync.hpp"
#include "imap/imap_service.hpp"
#include "imap/smtp_sender.hpp"
#include "tarvel/files/mime_writer.hpp"

namespace tarvel::ls::imap {

namespace {

// Formats a UTC time for the Date header. The names come from fixed English tables, so the process
// locale cannot change them; tm_wday counts from Sunday, so the day table starts there. For ms = 0
// the result is "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322Date(std::int64_t ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

files::MailAddress addressOf(const mail::Participant& p) { return {p.email, p.name.value_or("")}; }

}  // namespace

// Submits first and files afterwards: when submit throws, no copy reaches the Sent folder. The
// result is the stored copy if the sync below finds one, else an echo built from the input.
mail::Message ImapService::send(std::int64_t userId, const mail::OwnedConnection& from,
                                const mail::Outgoing& out) {
  struct Account {
    ServerAddress smtp;
    std::string imapHost;
    std::string user;
    std::string password;
    std::optional<std::string> trusted;
  };
  auto account = db_.read([&](Database& db) -> std::optional<Account> {
    auto row = db.prepare("SELECT smtp_host, smtp_port, smtp_security, imap_host, username, "
                          "password_sealed, trusted_key_pin FROM imap_accounts WHERE connection_id = ?",
                          from.id);
    if (!row.step()) return std::nullopt;
    // A password that does not open is treated like a missing account; both end in the ImapFailure
    // below.
    auto password = secrets_.open(row.blob(5));
    if (!password) return std::nullopt;
    return Account{{row.text(0), static_cast<int>(row.integer(1)),
                    securityFrom(row.text(2)).value_or(Security::Tls)},
                   row.text(3), row.text(4), *password, row.optionalText(6)};
  });
  if (!account) throw ImapFailure({Failure::Server, "the mailbox is no longer connected", std::nullopt});

  files::OutgoingMessage m;
  m.from = {from.email, from.displayName.value_or("")};
  for (const auto& p : out.to) m.to.push_back(addressOf(p));
  for (const auto& p : out.cc) m.cc.push_back(addressOf(p));
  m.subject = out.subject;
  m.text = out.bodyText;
  m.html = out.bodyHtml;
  m.date = rfc5322Date(clock_.nowMs());
  // Takes what follows the last '@'. Without one, rfind gives npos, npos + 1 wraps to 0 and the
  // whole address is used.
  std::string domain = from.email.substr(from.email.rfind('@') + 1);
  m.messageId = randomToken().substr(0, 24) + "@" + domain;
  m.boundary = "tarvel-" + randomToken().substr(0, 20);
  if (out.inReplyToMailId) {
    db_.read([&](Database& db) {
      // The condition on user_id keeps another user's message from becoming the parent. When
      // nothing matches, the mail goes out without reply headers.
      auto row = db.prepare("SELECT i.rfc_message_id FROM imap_messages i JOIN connections c ON "
                            "c.id = i.connection_id WHERE i.message_id = ? AND c.user_id = ?",
                            *out.inReplyToMailId, userId);
      if (row.step() && !row.isNull(0)) {
        m.inReplyTo = row.text(0);
        m.references = {m.inReplyTo};
      }
    });
  }
  for (const auto& a : out.attachments)
    m.files.push_back({a.filename, a.mimeType, a.bytes, a.contentId.value_or(""), a.isInline});
  // One text serves both the submission and the append, so the filed copy carries the same
  // Message-ID as the mail submitted.
  std::string message = files::writeMessage(m);

  Submission s;
  s.server = account->smtp;
  s.user = account->user;
  s.password = account->password;
  s.trustedKeyPin = account->trusted;
  s.allowPlainOnLoopback = allowPlain_;
  s.from = from.email;
  // Bcc addresses join the envelope here but are not put into m, so the written message is not
  // given them.
  for (const auto* list : {&out.to, &out.cc, &out.bcc})
    for (const auto& p : *list) s.recipients.push_back(p.email);
  s.message = message;
  submit(s);

  // Gmail files what its SMTP server sends by itself.
  bool keepsSent = account->imapHost.ends_with("gmail.com");
  auto sent = folderOfRole(from.id, "sent");
  auto session = sessionFor(from.id);
  if (!keepsSent && sent) session->append(*sent, message, true);
  std::string storedId;
  if (sent) {
    // Syncs Sent over the session already open, because the filed copy has no id in the store
    // until a sync has seen it.
    FolderSync sync(db_, from.id);
    for (const auto& c : sync.syncFolder(*session, {*sent, *sent, Role::Sent}))
      if (c.kind == SyncChange::Kind::Arrived) storedId = c.messageId;
  }
  // This only leaves a request for the watcher and does not wait for it; the other folders catch
  // up in the background.
  syncNow(userId, from.id);
  mail::MailStore store(db_, clock_);
  if (!storedId.empty())
    if (auto stored = store.message(userId, storedId)) return *stored;
  // The server keeps no copy we can see yet: answer with what was sent.
  mail::Message echo;
  // The "imap:" prefix makes isOwnMailboxId hold for the echo as well. It forms a thread of its
  // own, so the thread id equals the message id.
  echo.id = "imap:" + from.id + ":sent-" + m.messageId;
  echo.accountId = from.id;
  echo.threadId = echo.id;
  echo.from = {from.email, from.displayName};
  echo.to = out.to;
  echo.cc = out.cc;
  echo.bcc = out.bcc;
  echo.subject = out.subject;
  echo.bodyHtml = out.bodyHtml;
  echo.bodyText = out.bodyText;
  echo.receivedAt = isoTime(clock_.nowMs());
  echo.status = "read";
  echo.labels = {"SENT"};
  echo.messageMeta = nullptr;
  return echo;
}

}  // namespace tarvel::ls::imap
