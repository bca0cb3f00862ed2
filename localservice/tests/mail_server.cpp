/*
 * Sets up and runs the mail servers of the tests as separate processes. The constructor picks
 * ports, makes a certificate, writes the user files and the Dovecot configuration into one
 * temporary directory and ends with start(). Dovecot has to run before the submission server,
 * which delivers into it over LMTP. Later commands go through doveadm with the same configuration
 * file, so they work on the mailboxes that the IMAP clients see. stop() ends both servers and can
 * be followed by start(), as files and ports stay the same.
 */
#include "mail_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvel::ls::test {

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string; stop() counts on this when there is no master.pid.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts a program without waiting for it; the caller has to collect the process with waitpid. A
// negative descriptor leaves that stream as it is in the parent.
pid_t spawn(const std::vector<std::string>& argv, int in, int out, int err) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the list by this null pointer.
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp failed. _exit skips the exit handlers and buffered output copied
    // from the test process; 127 is what a shell gives for a command it cannot find.
    _exit(127);
  }
  return pid;
}

bool portOpen(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A daemon may be started before it listens, so its port is tried up to 200 times with 25 ms
// between, about 5 seconds, before giving up.
void waitForPort(int port, const char* what) {
  for (int i = 0; i < 200; ++i) {
    if (portOpen(port)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  throw std::runtime_error(std::string(what) + " did not start on port " + std::to_string(port));
}

}  // namespace

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is still 0, which asks the system to choose a free one; getsockname then
  // reads back which it was.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Input and output go through files and not pipes, so the program cannot block on a full pipe
// while this waits for its end.
std::string runProgram(const std::vector<std::string>& argv, const std::string& input) {
  TempDir io;
  writeFile(io.path() / "in", input);
  int in = open((io.path() / "in").c_str(), O_RDONLY);
  int out = open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = spawn(argv, in, out, err);
  // The child has its own copies of these descriptors, so the parent's can go at once.
  close(in);
  close(out);
  close(err);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program that was killed by a signal counts as failed too, not only one with a nonzero exit
  // code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed: " + readAll(io.path() / "err"));
  }
  return readAll(io.path() / "out");
}

MailServer::MailServer() {
  const fs::path root = dir_.path();
  // The mail processes run as another user when the tests run as root.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // alice() and bob() go by position, so the order counts.
  users_ = {{"alice@example.test", "alice-secret-1"}, {"bob@example.test", "bob-secret-2"}};
  imapPort_ = freePort();
  imapsPort_ = freePort();
  lmtpPort_ = freePort();
  submissionPort_ = freePort();

  cert_ = root / "cert.pem";
  const fs::path key = root / "key.pem";
  // -nodes leaves the key without a passphrase, so both servers can load it unattended.
  runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
              "-out", cert_.string(), "-days", "2", "-subj", "/CN=localhost", "-addext",
              "subjectAltName=DNS:localhost,IP:127.0.0.1"});
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  std::string fp = runProgram({"openssl", "x509", "-in", cert_.string(), "-noout", "-fingerprint",
                               "-sha256"});
  // openssl prints a label, "=" and pairs with colons between; "=AB:0F" becomes "ab0f". The whole
  // digest gives 64 digits.
  for (char c : fp.substr(fp.find('=') + 1))
    if (std::isxdigit(static_cast<unsigned char>(c))) certSha256_ += static_cast<char>(std::tolower(c));

  bool root_user = geteuid() == 0;
  // As root the mail belongs to the "dovecot" account, which has to exist; otherwise everything
  // runs as the current user.
  std::string me = root_user ? "dovecot" : getpwuid(geteuid())->pw_name;
  const passwd* mailUser = getpwnam(me.c_str());
  std::string uid = std::to_string(mailUser->pw_uid), gid = std::to_string(mailUser->pw_gid);

  std::string passwd, smtpUsers;
  for (const auto& u : users_) {
    fs::path home = root / "mail" / u.address;
    fs::create_directories(home);
    if (root_user) runProgram({"chown", "-R", uid + ":" + gid, (root / "mail").string()});
    // One line serves as both password and user entry: address, password, uid, gid, an empty field
    // and the home directory that "~" in mail_location stands for.
    passwd += u.address + ":{PLAIN}" + u.password + ":" + uid + ":" + gid + "::" + home.string() + "\n";
    smtpUsers += u.address + ":" + u.password + "\n";
  }
  writeFile(root / "users", passwd);
  writeFile(root / "smtp-users", smtpUsers);
  fs::create_directories(root / "run");

  // Without root Dovecot cannot switch to its own accounts, so its internal users are set to the
  // current one.
  std::string internal = root_user ? "" : "default_internal_user = " + me + "\n" +
                                              "default_internal_group = " + me + "\n" +
                                              "default_login_user = " + me + "\n";
  // Logins without TLS are allowed because one test connects with security "none", and a wrong
  // password is answered without delay. first_valid_uid is 1 because the account that owns the
  // mail may be a system account with a low number.
  std::ostringstream c;
  c << internal << "base_dir = " << (root / "run").string() << "\n"
    << "state_dir = " << (root / "run" / "state").string() << "\n"
    << "instance_name = tarvel-test-" << imapPort_ << "\n"
    << "log_path = " << (root / "dovecot.log").string() << "\n"
    << "protocols = imap lmtp\nlisten = 127.0.0.1\nssl = yes\n"
    << "ssl_cert = <" << cert_.string() << "\nssl_key = <" << key.string() << "\n"
    << "disable_plaintext_auth = no\nauth_mechanisms = plain login\nauth_failure_delay = 0\n"
    << "mail_location = maildir:~/Maildir\nfirst_valid_uid = 1\nimap_idle_notify_interval = 1 secs\n"
    << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u "
    << (root / "users").string() << "\n}\n"
    << "userdb {\n  driver = passwd-file\n  args = username_format=%u " << (root / "users").string()
    << "\n}\n"
    << "service imap-login {\n  inet_listener imap {\n    address = 127.0.0.1\n    port = "
    << imapPort_ << "\n  }\n  inet_listener imaps {\n    address = 127.0.0.1\n    port = "
    << imapsPort_ << "\n    ssl = yes\n  }\n}\n"
    << "service lmtp {\n  inet_listener lmtp {\n    address = 127.0.0.1\n    port = " << lmtpPort_
    << "\n  }\n}\n"
    << "service anvil {\n  chroot =\n}\n"
    << "namespace inbox {\n  inbox = yes\n  separator = /\n";
  // auto = subscribe makes these folders exist from the start, and special_use tells a client what
  // each is for.
  for (auto [name, use] : std::vector<std::pair<const char*, const char*>>{
           {"Drafts", "\\Drafts"}, {"Sent", "\\Sent"}, {"Trash", "\\Trash"},
           {"Junk", "\\Junk"}, {"Archive", "\\Archive"}}) {
    c << "  mailbox " << name << " {\n    special_use = " << use << "\n    auto = subscribe\n  }\n";
  }
  c << "}\n";
  conf_ = root / "dovecot.conf";
  writeFile(conf_, c.str());
  start();
}

MailServer::~MailServer() { stop(); }

void MailServer::start() {
  if (running_) return;
  // This command returns once Dovecot has gone into the background, so the ports are still to be
  // waited for.
  runProgram({"dovecot", "-c", conf_.string()});
  waitForPort(imapPort_, "dovecot");
  waitForPort(lmtpPort_, "dovecot lmtp");
  const fs::path script = fs::path(TARVEL_TEST_MAILSERVER_DIR) / "submission_server.py";
  int log = open((dir_.path() / "submission.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  submission_ = spawn({"/usr/bin/python3", script.string(), "--port", std::to_string(submissionPort_),
                       "--lmtp-port", std::to_string(lmtpPort_), "--users",
                       (dir_.path() / "smtp-users").string(), "--cert", cert_.string(), "--key",
                       (dir_.path() / "key.pem").string()},
                      -1, log, log);
  close(log);
  waitForPort(submissionPort_, "the submission server");
  // Set last, so it is true only when all three ports have answered.
  running_ = true;
}

void MailServer::stop() {
  if (!running_) return;
  running_ = false;
  if (submission_ > 0) {
    kill(submission_, SIGTERM);
    waitpid(submission_, nullptr, 0);
    submission_ = -1;
  }
  std::string pid = readAll(dir_.path() / "run" / "master.pid");
  if (!pid.empty()) {
    pid_t master = static_cast<pid_t>(std::stol(pid));
    kill(master, SIGTERM);
    // Dovecot has detached and is no child of the tests, so waitpid cannot be used. Signal 0 only
    // asks whether the process still exists, for up to about 5 seconds.
    for (int i = 0; i < 200 && kill(master, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

std::string MailServer::doveadm(const std::string& user, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"doveadm", "-c", conf_.string()};
  // The command's words ("flags add") come before its options.
  std::istringstream command(args.front());
  for (std::string word; command >> word;) argv.push_back(word);
  argv.insert(argv.end(), {"-u", user});
  argv.insert(argv.end(), args.begin() + 1, args.end());
  return runProgram(argv);
}

void MailServer::append(const std::string& user, const std::string& folder,
                        const std::string& message) {
  // Built here and not through doveadm(), because the message has to go in on standard input.
  std::vector<std::string> argv{"doveadm", "-c", conf_.string(), "save", "-u", user, "-m", folder};
  runProgram(argv, message);
}

std::vector<std::string> MailServer::listing(const std::string& user, const std::string& folder) {
  std::istringstream out(doveadm(user, {"fetch", "uid flags", "mailbox", folder}));
  std::vector<std::string> lines;
  std::string line, uid;
  while (std::getline(out, line)) {
    // The uid line of a message comes before its flags line, so the number is kept until the flags
    // complete the entry. "uid: 1" and "flags: \Seen klant" give "1 \Seen klant"; a message
    // without flags gives "1 " with the space.
    if (line.rfind("uid: ", 0) == 0) uid = line.substr(5);
    if (line.rfind("flags:", 0) == 0) {
      // \Recent depends on which session looked first; it says nothing about the message.
      std::istringstream words(line.substr(6));
      std::string flags;
      for (std::string w; words >> w;)
        if (w != "\\Recent") flags += (flags.empty() ? "" : " ") + w;
      lines.push_back(uid + " " + flags);
    }
  }
  return lines;
}

}  // namespace tarvel::ls::test
