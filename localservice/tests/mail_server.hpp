// A real IMAP server (Dovecot) and an SMTP submission server that delivers into it, started
// without installing anything system-wide: a generated configuration in a fresh directory, free
// loopback ports, users from a password file, a self-signed certificate made for the run.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "harness.hpp"

namespace tarvel::ls::test {

struct MailUser {
  std::string address;
  std::string password;
};

class MailServer {
 public:
  // alice@example.test and bob@example.test, each with INBOX, Drafts, Sent, Trash, Junk, Archive.
  MailServer();
  ~MailServer();
  MailServer(const MailServer&) = delete;
  MailServer& operator=(const MailServer&) = delete;

  int imapPort() const { return imapPort_; }    // plain, STARTTLS offered
  int imapsPort() const { return imapsPort_; }  // TLS from the start
  int submissionPort() const { return submissionPort_; }  // STARTTLS required before AUTH
  const MailUser& alice() const { return users_[0]; }
  const MailUser& bob() const { return users_[1]; }
  // SHA-256 of the server certificate's DER, lower-case hex.
  const std::string& certificateSha256() const { return certSha256_; }
  const std::filesystem::path& certificateFile() const { return cert_; }

  // Stores a message in a folder of a user's mailbox, as another client would (doveadm save).
  void append(const std::string& user, const std::string& folder, const std::string& message);
  // Runs a doveadm mail command for a user: {"flags add", "\\Seen", "mailbox", "INBOX", "uid", "1"}.
  std::string doveadm(const std::string& user, const std::vector<std::string>& args);
  // The messages of a folder, as "uid flags" lines.
  std::vector<std::string> listing(const std::string& user, const std::string& folder);

  void stop();
  void start();

 private:
  TempDir dir_;
  std::vector<MailUser> users_;
  std::filesystem::path conf_, cert_;
  std::string certSha256_;
  int imapPort_ = 0, imapsPort_ = 0, lmtpPort_ = 0, submissionPort_ = 0;
  pid_t submission_ = -1;
  bool running_ = false;
};

// Runs a program with arguments, waits, returns its standard output; throws when it fails.
std::string runProgram(const std::vector<std::string>& argv, const std::string& input = {});
// A loopback port that was free a moment ago.
int freePort();

}  // namespace tarvel::ls::test
