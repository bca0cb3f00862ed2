/*
 * Keeps each connected mailbox in step with its server through a background thread, and carries
 * the user's actions to the server over separate, short-lived sessions. The thread syncs,
 * publishes what changed, waits for news and reconnects after a failure with growing pauses. An
 * action looks up folder and uid in the database, changes the server first and then resyncs the
 * folders it touched. mutex_ guards the watcher map and is taken before a watcher's own mutex,
 * never the other way round. The threads use the service's members, so they must be joined before
 * those are destroyed.
 */
#include "imap/imap_service.hpp"

#include <algorithm>
#include <set>

#include "crypto.hpp"
#include "imap/folder_sync.hpp"

namespace tarvel::ls::imap {

namespace {

// Gives the text stored in imap_accounts, which securityFrom reads back. The two must agree: a
// stored name that securityFrom does not know is read as Tls.
const char* securityName(Security s) {
  switch (s) {
    case Security::Tls: return "tls";
    case Security::StartTls: return "starttls";
    case Security::None: break;
  }
  return "none";
}

// Longest quiet stretch before a full sync runs anyway. The wait follows only INBOX, so this is
// how changes in other folders are noticed.
constexpr auto kFullSyncEvery = std::chrono::seconds(5);

}  // namespace

// Turns a failure into a code and a text to show. An empty host is allowed and gives a sentence
// without a server name. Only the certificate case passes the fingerprint on, because the user
// needs it to choose to trust that certificate; only the Server case quotes the server's own text.
ConnectError describe(const ImapError& error, const std::string& host) {
  const std::string server = host.empty() ? "De mailserver" : "De mailserver " + host;
  switch (error.failure) {
    case Failure::WrongPassword:
      return {"IMAP_AUTH_FAILED",
              "De mailserver weigert deze gebruikersnaam of dit wachtwoord. Controleer ze; bij "
              "Gmail en Outlook gebruik je een app-wachtwoord.",
              std::nullopt};
    case Failure::Unreachable:
      return {"IMAP_UNREACHABLE",
              server + " is niet bereikbaar. Controleer de servernaam en de poort.",
              std::nullopt};
    case Failure::Certificate:
      return {"IMAP_CERTIFICATE",
              "Het certificaat van " + (host.empty() ? std::string("de mailserver") : host) +
                  " klopt niet of is niet te controleren. Vertrouw je deze server, kies dan om "
                  "precies dit certificaat te vertrouwen.",
              error.fingerprint};
    case Failure::NoTls:
      return {"IMAP_NO_TLS",
              server +
                  " biedt geen beveiligde verbinding (TLS). Tarvel stuurt je wachtwoord niet "
                  "onbeveiligd.",
              std::nullopt};
    case Failure::Server:
      break;
  }
  return {"IMAP_SERVER", "De mailserver gaf een fout: " + error.detail, std::nullopt};
}

// State shared between the service and one thread. userId and connectionId are set before the
// thread starts and stay unchanged, so they are read without a lock; stop and syncRequested are
// touched only under mutex, with wake signalling a change to either.
struct ImapService::Watcher {
  std::int64_t userId = 0;
  std::string connectionId;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool syncRequested = false;
  std::thread thread;
};

ImapService::ImapService(Database& db, const Clock& clock, EventHub& events,
                         const std::filesystem::path& dataDir, bool allowPlainOnLoopback)
    : db_(db),
      clock_(clock),
      events_(events),
      secrets_(dataDir / "mailbox-key"),
      allowPlain_(allowPlainOnLoopback) {}

// Joins the threads while the members they use still exist. After an explicit stop() the map is
// empty and this does nothing more.
ImapService::~ImapService() { stop(); }

// Ends every watcher and returns when their threads have finished. It signals all of them before
// joining the first, so their waits overlap: ten idle watchers, each in a one-second wait, take
// about one second together instead of ten.
void ImapService::stop() {
  std::map<std::string, std::unique_ptr<Watcher>> watchers;
  {
    std::lock_guard lock(mutex_);
    // Set in the same locked step that empties the map, so a later startWatcher cannot add a
    // thread that nobody would join.
    stopped_ = true;
    // The watchers leave the map so that the joins below run without mutex_; a syncNow meanwhile
    // finds no watcher and returns false.
    watchers.swap(watchers_);
  }
  for (auto& [id, w] : watchers) {
    {
      // The flag changes under the watcher's mutex, otherwise the wake-up could fall between its
      // check of the flag and the start of its wait, and be lost.
      std::lock_guard lock(w->mutex);
      w->stop = true;
    }
    w->wake.notify_all();
  }
  for (auto& [id, w] : watchers)
    if (w->thread.joinable()) w->thread.join();
}

std::string ImapService::connect(std::int64_t userId, const MailboxSettings& settings) {
  Login login{settings.imap, settings.user, settings.password, settings.trustedCertificate,
              allowPlain_};
  std::string keyPin;
  {
    // The login is proven before anything is stored.
    Session session(login);
    // The list itself is dropped; the call shows that the account also answers a command after the
    // login.
    session.folders();
    keyPin = session.trustedKeyPin();
  }
  std::string sealed = secrets_.seal(settings.password);
  std::int64_t now = clock_.nowMs();
  std::string id = db_.write([&](Database& db) {
    std::optional<std::string> existing;
    {
      // The same user and address find their earlier connection again, so its id stays the same
      // and mail stored under it remains attached. The oldest row wins if there are several.
      auto q = db.prepare("SELECT id FROM connections WHERE user_id = ? AND provider = 'imap' AND "
                          "email = ? ORDER BY created_at LIMIT 1",
                          userId, settings.email);
      if (q.step()) existing = q.text(0);
    }
    std::string id = existing.value_or("conn-" + randomToken().substr(0, 16));
    if (!existing) {
      db.prepare("INSERT INTO connections (id, user_id, provider, email, display_name, created_at, "
                 "initial_sync_messages_done) VALUES (?, ?, 'imap', ?, ?, ?, 0)",
                 id, userId, settings.email, settings.displayName, isoTime(now))
          .run();
    }
    // One statement covers both a new mailbox and a repeated connect. A repeat replaces the server
    // settings and password and clears last_error, so an old failure is not shown beside the new
    // settings. An empty pin is stored as NULL, which send reads back as no pin.
    db.prepare(
          "INSERT INTO imap_accounts (connection_id, imap_host, imap_port, imap_security, smtp_host, "
          "smtp_port, smtp_security, username, password_sealed, trusted_certificate, "
          "trusted_key_pin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(connection_id) "
          "DO UPDATE SET "
          "imap_host = excluded.imap_host, imap_port = excluded.imap_port, "
          "imap_security = excluded.imap_security, smtp_host = excluded.smtp_host, "
          "smtp_port = excluded.smtp_port, smtp_security = excluded.smtp_security, "
          "username = excluded.username, password_sealed = excluded.password_sealed, "
          "trusted_certificate = excluded.trusted_certificate, "
          "trusted_key_pin = excluded.trusted_key_pin, last_error = NULL",
          id, settings.imap.host, settings.imap.port, securityName(settings.imap.security),
          settings.smtp.host, settings.smtp.port, securityName(settings.smtp.security),
          settings.user, Blob{sealed}, settings.trustedCertificate,
          keyPin.empty() ? std::optional<std::string>() : keyPin)
        .run();
    return id;
  });
  // Comes after the write, because the watcher reads its login from the database and ends at once
  // if there is no row.
  startWatcher(userId, id);
  return id;
}

// Collects the mailboxes first and starts threads only when the read has finished, so no watcher
// is started from inside the query.
void ImapService::resume() {
  std::vector<std::pair<std::int64_t, std::string>> all = db_.read([](Database& db) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    auto rows = db.prepare("SELECT c.user_id, c.id FROM connections c JOIN imap_accounts a ON "
                           "a.connection_id = c.id ORDER BY c.created_at");
    while (rows.step()) out.emplace_back(rows.integer(0), rows.text(1));
    return out;
  });
  for (const auto& [user, id] : all) startWatcher(user, id);
}

// Asks the watcher for a sync and returns without waiting for it. Several requests before the
// watcher looks merge into one. A watcher waiting on the server sees the request when that wait of
// about a second ends; one pausing after a failure wakes immediately.
bool ImapService::syncNow(std::int64_t userId, const std::string& connectionId) {
  bool owned = db_.read([&](Database& db) {
    auto q = db.prepare("SELECT 1 FROM connections WHERE id = ? AND user_id = ? AND provider = 'imap'",
                        connectionId, userId);
    return q.step();
  });
  if (!owned) return false;
  std::lock_guard lock(mutex_);
  auto it = watchers_.find(connectionId);
  if (it == watchers_.end()) return false;
  {
    std::lock_guard wl(it->second->mutex);
    it->second->syncRequested = true;
  }
  it->second->wake.notify_all();
  return true;
}

// Starts the thread for a mailbox and replaces a running one without making the caller wait for
// it. Does nothing once the service has stopped.
void ImapService::startWatcher(std::int64_t userId, const std::string& connectionId) {
  std::unique_ptr<Watcher> old;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    auto it = watchers_.find(connectionId);
    if (it != watchers_.end()) old = std::move(it->second);
    auto w = std::make_unique<Watcher>();
    w->userId = userId;
    w->connectionId = connectionId;
    // The map owns the watcher and the thread borrows it. The pointer stays valid because a
    // watcher is destroyed only after its thread has been joined.
    Watcher* raw = w.get();
    watchers_[connectionId] = std::move(w);
    // The old watcher ends before the new one talks to the server.
    if (old) {
      {
        std::lock_guard wl(old->mutex);
        old->stop = true;
      }
      old->wake.notify_all();
    }
    // The new thread takes over the old watcher, joins it and deletes it before its own work
    // begins. With repeated connects each thread waits for the one before it, so joining the
    // newest, the only one in the map, covers the whole chain. The thread member is assigned while
    // mutex_ is held, so stop() cannot take the watcher before it is joinable.
    raw->thread = std::thread([this, raw, previous = old.release()] {
      if (previous) {
        if (previous->thread.joinable()) previous->thread.join();
        delete previous;
      }
      watch(*raw);
    });
  }
}

// Reads the settings afresh on each call. Empty means there is no account row or the sealed
// password does not open; a watcher then ends, and sessionFor throws.
std::optional<Login> ImapService::loginFor(const std::string& connectionId) {
  return db_.read([&](Database& db) -> std::optional<Login> {
    auto row = db.prepare("SELECT imap_host, imap_port, imap_security, username, password_sealed, "
                          "trusted_certificate FROM imap_accounts WHERE connection_id = ?",
                          connectionId);
    if (!row.step()) return std::nullopt;
    auto password = secrets_.open(row.blob(4));
    if (!password) return std::nullopt;
    Login login;
    login.server = {row.text(0), static_cast<int>(row.integer(1)),
                    securityFrom(row.text(2)).value_or(Security::Tls)};
    login.user = row.text(3);
    login.password = *password;
    login.trustedCertificate = row.optionalText(5);
    login.allowPlainOnLoopback = allowPlain_;
    return login;
  });
}

// Sends one "mail.new" per arrived message but at most one "mail.changed" per thread and call. Two
// arrivals and three flag changes in one thread give two "mail.new" events and one "mail.changed".
void ImapService::publish(std::int64_t userId, const std::string& connectionId,
                          const std::vector<SyncChange>& changes) {
  std::set<std::string> changedThreads;
  for (const auto& c : changes) {
    if (c.kind == SyncChange::Kind::Arrived) {
      events_.publish(userId, "mail.new",
                      {{"connectionId", connectionId}, {"threadId", c.threadId}, {"mailId", c.messageId}});
    } else if (changedThreads.insert(c.threadId).second) {
      events_.publish(userId, "mail.changed", {{"connectionId", connectionId}, {"threadId", c.threadId}});
    }
  }
}

// Body of a watcher's thread. The outer loop makes a connection and does a full sync, which also
// picks up what happened while disconnected; the inner loop then stays on that session until
// something throws, the mailbox disappears or a stop is asked for.
void ImapService::watch(Watcher& w) {
  auto stopping = [&] {
    std::lock_guard lock(w.mutex);
    return w.stop;
  };
  // Waits, waking early for a stop or a sync asked for; true when a sync was asked for.
  auto pause = [&](std::chrono::milliseconds d) {
    std::unique_lock lock(w.mutex);
    w.wake.wait_for(lock, d, [&] { return w.stop || w.syncRequested; });
    bool asked = w.syncRequested;
    // Cleared under the same lock that read it, so a request arriving during the coming sync is
    // kept for the next round.
    w.syncRequested = false;
    return asked;
  };
  // True until a sync has once completed, also across restarts, since it rests on the stored
  // completion time.
  bool firstImport = db_.read([&](Database& db) {
    auto q = db.prepare("SELECT initial_sync_completed_at IS NULL FROM connections WHERE id = ?",
                        w.connectionId);
    return q.step() && q.integer(0) != 0;
  });
  std::chrono::milliseconds backoff(500);
  while (!stopping()) {
    auto login = loginFor(w.connectionId);
    if (!login) return;  // removed
    try {
      Session session(*login);
      FolderSync sync(db_, w.connectionId);
      std::function<void(SyncProgress)> progress;
      if (firstImport) {
        progress = [&](SyncProgress p) {
          db_.write([&](Database& db) {
            db.prepare("UPDATE connections SET initial_sync_messages_done = ?, "
                       "initial_sync_messages_total = ? WHERE id = ?",
                       p.done, p.total, w.connectionId)
                .run();
          });
        };
      }
      auto changes = sync.syncAll(session, progress);
      std::string now = isoTime(clock_.nowMs());
      db_.write([&](Database& db) {
        // COALESCE keeps the time of the first completed import; later syncs move only
        // last_synced_at.
        db.prepare("UPDATE connections SET last_synced_at = ?, initial_sync_completed_at = "
                   "COALESCE(initial_sync_completed_at, ?) WHERE id = ?",
                   now, now, w.connectionId)
            .run();
        db.prepare("UPDATE imap_accounts SET last_error = NULL WHERE connection_id = ?", w.connectionId).run();
      });
      // The first import lands as one whole, not as thousands of arrivals.
      if (!firstImport) publish(w.userId, w.connectionId, changes);
      // Reached only after a complete sync, so an import that broke off halfway is retried without
      // announcing its messages, and still reports progress.
      firstImport = false;
      backoff = std::chrono::milliseconds(500);

      // The wait follows the selected folder, and the sync may have left another one selected.
      session.select("INBOX");
      auto lastFull = std::chrono::steady_clock::now();
      while (!stopping()) {
        bool changed = session.waitForChange(1);
        // A pause of zero does not wait; it only collects a pending sync request.
        bool asked = pause(std::chrono::milliseconds(0));
        // Without a change or a request the loop goes back to waiting until five seconds have
        // passed since the last full sync.
        if (!changed && !asked && std::chrono::steady_clock::now() - lastFull < kFullSyncEvery) continue;
        // Checked again before each sync, so that a mailbox removed in the meantime ends the
        // thread.
        if (!loginFor(w.connectionId)) return;
        publish(w.userId, w.connectionId, sync.syncAll(session));
        db_.write([&](Database& db) {
          db.prepare("UPDATE connections SET last_synced_at = ? WHERE id = ?",
                     isoTime(clock_.nowMs()), w.connectionId)
              .run();
        });
        session.select("INBOX");
        lastFull = std::chrono::steady_clock::now();
      }
    } catch (const ImapFailure& e) {
      auto text = describe(e.error, login->server.host).message;
      db_.write([&](Database& db) {
        db.prepare("UPDATE imap_accounts SET last_error = ? WHERE connection_id = ?", text, w.connectionId)
            .run();
      });
      // Waits 500 ms, then 1, 2, 4 seconds and so on, doubling up to 60 seconds; a successful sync
      // sets it back to 500 ms. A stop or a requested sync cuts the wait short, so the user can
      // force a retry.
      pause(backoff);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(60000));
    } catch (const std::exception& e) {
      pause(backoff);
      backoff = std::min(backoff * 2, std::chrono::milliseconds(60000));
    }
  }
}

// Finds where messages stand on the server, limited to the user's own connections. The where text
// becomes part of the SQL, so it must be a fixed condition with one placeholder, as with "m.id =
// ?"; the id itself is bound. Ordering by folder lets moveThread select each source folder once.
std::vector<ImapService::Located> ImapService::locate(std::int64_t userId, const char* where,
                                                     const std::string& id) {
  return db_.read([&](Database& db) {
    std::vector<Located> out;
    auto rows = db.prepare(
        std::string("SELECT i.connection_id, m.id, i.folder, f.role, i.uid, EXISTS (SELECT 1 FROM "
                    "mail_message_labels l WHERE l.message_id = m.id AND l.path = 'SENT') FROM "
                    "imap_messages i JOIN mail_messages m ON m.id = i.message_id JOIN connections c "
                    "ON c.id = i.connection_id LEFT JOIN imap_folders f ON f.connection_id = "
                    "i.connection_id AND f.name = i.folder WHERE c.user_id = ? AND ") +
            where + " ORDER BY i.folder, i.uid",
        userId, id);
    while (rows.step()) {
      out.push_back({rows.text(0), rows.text(1), rows.text(2), rows.optionalText(3).value_or("other"),
                     static_cast<std::uint32_t>(rows.integer(4)), rows.integer(5) != 0});
    }
    return out;
  });
}

// INBOX needs no lookup because IMAP reserves that name. If several folders share a role, the
// first by name is taken, so repeated calls agree.
std::optional<std::string> ImapService::folderOfRole(const std::string& connectionId,
                                                     const std::string& role) {
  if (role == "inbox") return std::string("INBOX");
  return db_.read([&](Database& db) -> std::optional<std::string> {
    auto row = db.prepare("SELECT name FROM imap_folders WHERE connection_id = ? AND role = ? "
                          "ORDER BY name LIMIT 1",
                          connectionId, role);
    if (!row.step()) return std::nullopt;
    return row.text(0);
  });
}

// Opens a connection of its own for an action, so selecting a folder here does not disturb the
// INBOX selection the watcher waits on.
std::unique_ptr<Session> ImapService::sessionFor(const std::string& connectionId) {
  auto login = loginFor(connectionId);
  if (!login) throw ImapFailure({Failure::Server, "the mailbox is no longer connected", std::nullopt});
  return std::make_unique<Session>(*login);
}

// Syncs just the named folders. The stored role is text, so it is matched against roleName of each
// known role; a folder without a row or with an unknown role is synced as Other.
void ImapService::resync(Session& session, const std::string& connectionId,
                         const std::set<std::string>& folders) {
  FolderSync sync(db_, connectionId);
  for (const auto& name : folders) {
    std::string role = db_.read([&](Database& db) {
      auto row = db.prepare("SELECT role FROM imap_folders WHERE connection_id = ? AND name = ?",
                            connectionId, name);
      return row.step() ? row.text(0) : std::string("other");
    });
    Role r = Role::Other;
    for (Role candidate : {Role::Inbox, Role::Sent, Role::Drafts, Role::Archive, Role::Trash,
                           Role::Spam, Role::All})
      if (roleName(candidate) == role) r = candidate;
    sync.syncFolder(session, {name, decodeFolderName(name), r});
  }
}

// An id that is not found is no error: nothing is sent. Setting a flag that already has the wanted
// state changes nothing, so a repeat does no harm.
void ImapService::markRead(std::int64_t userId, const std::string& messageId, bool read) {
  auto found = locate(userId, "m.id = ?", messageId);
  if (found.empty()) return;
  const auto& m = found.front();
  auto session = sessionFor(m.connectionId);
  session->select(m.folder);
  session->setFlag(m.uid, "\\Seen", read);
  resync(*session, m.connectionId, {m.folder});
}

void ImapService::moveThread(std::int64_t userId, const std::string& threadId,
                             const std::string& move) {
  auto found = locate(userId, "m.thread_id = ?", threadId);
  if (found.empty()) return;
  const std::string connectionId = found.front().connectionId;
  // Picks the destination for one message, or none when it should stay. A move other than archive,
  // trash or spam counts as a restore: the user's own messages go to Sent and the others to INBOX,
  // so one thread can split over two folders.
  auto target = [&](const Located& m) -> std::optional<std::string> {
    if (m.role == "drafts" && move == "archive") return std::nullopt;  // drafts stay drafts
    std::string role = move == "archive" ? "archive"
                       : move == "trash" ? "trash"
                       : move == "spam"  ? "spam"
                       : m.mine          ? "sent"
                                         : "inbox";
    auto folder = folderOfRole(connectionId, role);
    if (!folder) {
      throw ImapFailure({Failure::Server,
                         "deze mailbox heeft geen map voor " + role, std::nullopt});
    }
    return folder;
  };
  std::unique_ptr<Session> session;
  std::string selected;
  std::set<std::string> touched;
  for (const auto& m : found) {
    auto to = target(m);
    if (!to || *to == m.folder) continue;  // already there: nothing to do
    // The connection is made only when the first message really has to move; a thread already in
    // place costs none.
    if (!session) session = sessionFor(connectionId);
    if (selected != m.folder) {
      session->select(m.folder);
      selected = m.folder;
    }
    session->move(m.uid, *to);
    touched.insert(m.folder);
    touched.insert(*to);
  }
  // Both source and target folders are synced, because a moved message gets a new uid in its
  // target and the stored one no longer finds it.
  if (session) resync(*session, connectionId, touched);
}

void ImapService::changeLabels(std::int64_t userId, const std::string& messageId,
                               const std::vector<std::string>& add,
                               const std::vector<std::string>& remove) {
  auto found = locate(userId, "m.id = ?", messageId);
  if (found.empty()) return;
  const auto& m = found.front();
  // Keywords are ASCII atoms; a label in another script stays with the local copy.
  auto atom = [](const std::string& label) {
    // The unsigned char parameter matters: isalnum is undefined for negative values, which bytes
    // of UTF-8 text can be as plain char. "werk/2024" passes, while "to do" fails on its space.
    return std::all_of(label.begin(), label.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '/' || c == '_' || c == '-' || c == '.';
    });
  };
  std::unique_ptr<Session> session;
  // Connects and selects on the first label that can be a keyword. When none can, no session is
  // opened and the resync below is skipped too.
  auto apply = [&](const std::string& label, bool on) {
    if (!atom(label)) return;
    if (!session) {
      session = sessionFor(m.connectionId);
      session->select(m.folder);
    }
    session->setFlag(m.uid, label, on);
  };
  for (const auto& l : add) apply(l, true);
  // Removals follow additions, so a label given in both lists ends up removed.
  for (const auto& l : remove) apply(l, false);
  if (session) resync(*session, m.connectionId, {m.folder});
}

}  // namespace tarvel::ls::imap
