// Our seam over the IMAP library: one logged-in session to one mailbox, with the few commands the
// sync and the actions need. Certificates are checked here, before the password leaves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::ls::imap {

enum class Security { Tls, StartTls, None };
std::optional<Security> securityFrom(const std::string& name);  // "tls", "starttls", "none"

struct ServerAddress {
  std::string host;
  int port = 0;
  Security security = Security::Tls;
};

struct Login {
  ServerAddress server;
  std::string user;
  std::string password;
  // SHA-256 (hex) of a certificate the user chose to trust although it does not verify.
  std::optional<std::string> trustedCertificate;
  // Plain connections are refused unless this is set and the host is a loopback address.
  bool allowPlainOnLoopback = false;
};

enum class Failure {
  Unreachable,         // no connection, or it broke
  NoTls,               // the server offers no TLS (or the connection would be plain)
  Certificate,         // the certificate does not verify for the host
  WrongPassword,       // the server refused the login
  Server,              // the server refused a command
};

struct ImapError {
  Failure failure = Failure::Server;
  std::string detail;                      // the server's own text, where there is one
  std::optional<std::string> fingerprint;  // Certificate: SHA-256 of the presented certificate
};

class ImapFailure : public std::runtime_error {
 public:
  explicit ImapFailure(ImapError e) : std::runtime_error(e.detail), error(std::move(e)) {}
  ImapError error;
};

// The roles of the interface's folders; Other for every folder without one.
enum class Role { Inbox, Sent, Drafts, Archive, Trash, Spam, All, Other };

struct Folder {
  std::string name;  // as the server names it (modified UTF-7)
  std::string display;  // UTF-8
  Role role = Role::Other;
};

struct FolderState {
  std::uint32_t uidValidity = 0;
  std::uint32_t uidNext = 0;
  std::uint32_t exists = 0;
};

struct FetchedMessage {
  std::uint32_t uid = 0;
  bool seen = false;
  bool flagged = false;
  bool deleted = false;
  bool draft = false;
  std::vector<std::string> keywords;
  std::int64_t receivedMs = 0;  // the server's arrival time (INTERNALDATE)
  std::string raw;  // empty when only flags were asked for
};

class Session {
 public:
  // Connects, checks the certificate and logs in; throws ImapFailure.
  explicit Session(const Login& login);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::vector<Folder> folders();
  FolderState select(const std::string& folder);
  // Messages of the selected folder with a uid from `from` on, at most `most`.
  std::vector<FetchedMessage> fetch(std::uint32_t from, std::uint32_t most, bool withBodies);
  // Flags of every message of the selected folder: present uids and their flags.
  std::vector<FetchedMessage> flags();
  void setFlag(std::uint32_t uid, const std::string& flag, bool on);  // "\\Seen" or a keyword
  // MOVE where offered, else COPY, flag deleted and expunge that message.
  void move(std::uint32_t uid, const std::string& target);
  void append(const std::string& folder, const std::string& message, bool seen);
  // Waits for the selected folder to change (IDLE, or a quiet wait where IDLE is absent);
  // true when the server said something changed.
  bool waitForChange(int seconds);
  bool hasCapability(const char* name);
  // "sha256//<base64>" of the server's public key when the session stands on a certificate the
  // user trusted, so the SMTP client can hold that server to the same key; "" otherwise.
  const std::string& trustedKeyPin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Modified UTF-7 (RFC 3501) to UTF-8; names that do not decode stay as written.
std::string decodeFolderName(const std::string& name);
// Normalises a host's name or address for the loopback test: true for 127/8, ::1 and localhost.
bool isLoopbackHost(const std::string& host);

}  // namespace tarvel::ls::imap
