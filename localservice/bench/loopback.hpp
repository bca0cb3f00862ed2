// A loopback HTTP/1.1 client for the whole-program benchmarks, and starting the built service on
// a free port. Every socket wait is bounded, so a stuck service ends the run instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tarvel::bench {

using Clock = std::chrono::steady_clock;

// Connections and Host headers take the port from here, so it has to be set before the first
// request; passing it as the port argument of startService does that.
inline int g_port = 0;

inline int connectLoopback() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(g_port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  // Without this, small requests could wait for the acknowledgement of earlier data, and that wait
  // would end up in the measured times.
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  // The thirty seconds hold for one send or recv call, not for a whole exchange. A call that runs
  // out of time returns -1, which sendAll and fill report as failure.
  timeval tv{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

inline bool sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
    // turns a connection closed by the peer into an error return instead of a SIGPIPE that ends
    // the process.
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

struct Reply {
  int status = 0;
  bool close = false;
  std::string body;
};

// One HTTP/1.1 client connection that reuses its socket while the server keeps it open.
class Client {
 public:
  ~Client() { reset(); }

  // Gives nullopt when no reply could be had. A failure on a kept socket leads to a second round
  // in which the whole request is sent again over a new connection; a failure on a new one is
  // final. With headersOnly the body stays unread, which suits replies that have no end.
  std::optional<Reply> exchange(const std::string& request, bool headersOnly = false) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      bool fresh = fd_ < 0;
      if (fresh && (fd_ = connectLoopback()) < 0) return std::nullopt;
      if (auto reply = tryExchange(request, headersOnly)) {
        if (reply->close) reset();
        return reply;
      }
      reset();
      // A kept connection may have been closed by the server while idle: retry once, fresh.
      if (fresh) return std::nullopt;
    }
    return std::nullopt;
  }

  // The caller owns the descriptor from here on and must close it; it may be -1. The destructor
  // then finds nothing to close.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    // Bytes left over from the old connection would otherwise be read as the start of the next
    // reply.
    buffer_.clear();
  }

  bool fill() {
    char chunk[16384];
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    // End of stream, timeout and error are not told apart: each of them ends the attempt.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  std::optional<Reply> tryExchange(const std::string& request, bool headersOnly) {
    if (!sendAll(fd_, request)) return std::nullopt;
    size_t end;
    // One recv can bring in the header together with part of the body. What follows the blank line
    // stays in buffer_ and is used as the body below.
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    Reply reply;
    // "HTTP/1.1 201" is 12 characters long and its status starts at index 9, so the length check
    // keeps the read at that offset inside the string.
    if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return std::nullopt;
    reply.status = std::atoi(head.c_str() + 9);
    // Header names may come in any case. Lowering a copy keeps offsets and length the same, and
    // one set of searches is enough.
    std::string lowerHead = head;
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    reply.close = lowerHead.find("\r\nconnection: close") != std::string::npos;
    if (headersOnly) return reply;
    // A reply without Content-Length counts as having an empty body. The 17 is the length of the
    // line break, the name and the colon; strtoul skips the space that follows.
    size_t length = 0;
    if (auto at = lowerHead.find("\r\ncontent-length:"); at != std::string::npos)
      length = std::strtoul(lowerHead.c_str() + at + 17, nullptr, 10);
    while (buffer_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    reply.body = buffer_.substr(0, length);
    // Only this reply's bytes go, so that the next exchange on the same socket starts at its own
    // status line.
    buffer_.erase(0, length);
    return reply;
  }

  int fd_ = -1;
  std::string buffer_;
};

inline std::string hostHeader() { return "Host: 127.0.0.1:" + std::to_string(g_port) + "\r\n"; }

// Returns the session token, or an empty string on any failure. The address is placed in the JSON
// without escaping, so it must not contain quotes or backslashes.
inline std::string registerUser(const std::string& email = "load@example.nl") {
  std::string body = R"({"email":")" + email + R"(","password":"geheim-1234"})";
  std::string request = "POST /api/users/register HTTP/1.1\r\n" + hostHeader() +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  Client client;
  auto reply = client.exchange(request);
  if (!reply || reply->status != 201) return {};
  auto at = reply->body.find("\"token\":\"");
  if (at == std::string::npos) return {};
  // Steps over the nine characters of the search text, to the first character of the token itself.
  at += 9;
  return reply->body.substr(at, reply->body.find('"', at) - at);
}

// Starts the service binary with its data in dataDir and the extra flags; port is read from its banner.
inline pid_t startService(const std::string& binary, const std::filesystem::path& dataDir, int& port,
                          const std::vector<std::string>& extra = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The service's standard output becomes the writing end of the pipe, so its first line can be
  // read here.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> args = {binary,       "--port", "0", "--data-dir", dataDir.string(),
                                   "--password-hash", "fast"};
  args.insert(args.end(), extra.begin(), extra.end());
  // These pointers point into the strings of args, so args must not change until the spawn is
  // done. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the writing end too, the read below would never see the end of the
  // pipe if the service quit without printing a line.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string line;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  auto colon = line.rfind(':');
  port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  return pid;
}

}  // namespace tarvel::bench
