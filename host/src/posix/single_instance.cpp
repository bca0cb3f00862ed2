/*
 * Makes one process the listener on a socket path and lets later starts pass their addresses to
 * it. acquire() first tries to forward the addresses and binds the path itself only if nobody
 * takes them; the listener picks them up in receive(). A message is one JSON object per
 * connection, ended by the sender closing its write side. Both ends check the peer's user id
 * before addresses are sent or read.
 */
#include "posix/single_instance.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tarvel::host {
namespace {

constexpr size_t kMaxMessage = 64 * 1024;

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, 107 characters pass and 108
  // are refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_all(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
    // process. A short send continues from `sent`.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

enum class Forward { taken, nobody, foreign };

Forward forward(const sockaddr_un& addr, const std::vector<std::string>& urls) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Forward::nobody;
  // A first instance that hangs must not hang this start too.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return Forward::nobody;
  }
  // The addresses may carry a sign-in code: they go only to a program of the same user.
  if (!same_user(fd)) {
    ::close(fd);
    return Forward::foreign;
  }
  // A start without addresses still sends {"urls":[]}, which the listener accepts as an empty
  // list.
  bool ok = send_all(fd, nlohmann::json{{"urls", urls}}.dump());
  if (ok) {
    ::shutdown(fd, SHUT_WR);
    // The loop ends when the listener closes the connection, or when the five-second receive
    // timeout makes read() fail.
    char c;
    while (::read(fd, &c, 1) > 0) {}  // wait until the first instance has read everything
  }
  ::close(fd);
  return ok ? Forward::taken : Forward::nobody;
}

}  // namespace

SingleInstance::Role SingleInstance::acquire(const std::string& socket_path, const std::vector<std::string>& urls) {
  sockaddr_un addr;
  if (!make_address(socket_path, addr)) return Role::unavailable;
  // Two rounds cover a stale socket file: in the first, connect is refused, bind reports
  // EADDRINUSE and the file is unlinked; the second finds no file and binds. If another start has
  // bound the path in between, the second round forwards to it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (forward(addr, urls)) {
      case Forward::taken: return Role::forwarded;
      case Forward::foreign: return Role::unavailable;  // not ours to remove either
      case Forward::nobody: break;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Role::unavailable;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 8) == 0) {
      fd_ = fd;
      path_ = socket_path;
      return Role::primary;
    }
    // Saved at once because close() may overwrite errno.
    int err = errno;
    ::close(fd);
    // Nobody answered on an existing socket: a previous run ended without cleaning up.
    if (err == EADDRINUSE) ::unlink(socket_path.c_str());
    else return Role::unavailable;
  }
  return Role::unavailable;
}

std::optional<std::vector<std::string>> SingleInstance::receive() const {
  // The listening socket is blocking, so call this when listen_fd() is readable; otherwise it
  // waits for a connection.
  int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return std::nullopt;
  if (!same_user(client)) {
    ::close(client);
    return std::nullopt;
  }
  timeval timeout{2, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string data;
  char buf[4096];
  // A message of exactly 65536 bytes is accepted. One more byte ends the loop, and the message is
  // then dropped whole rather than cut short.
  while (data.size() <= kMaxMessage) {
    ssize_t n = ::read(client, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(client);
  if (data.size() > kMaxMessage) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object() test below.
  auto msg = nlohmann::json::parse(data, nullptr, false);
  if (!msg.is_object() || !msg.contains("urls") || !msg["urls"].is_array()) return std::nullopt;
  std::vector<std::string> urls;
  for (const auto& u : msg["urls"])
    if (u.is_string()) urls.push_back(u.get<std::string>());
  return urls;
}

// Only a primary has a descriptor here, so other roles never unlink the socket file. Resetting it
// lets the destructor run after an explicit release.
void SingleInstance::release() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
}

}  // namespace tarvel::host
