#pragma once
// One running program per user and data folder: later starts hand their addresses to the first
// over a UNIX socket in a folder only the user can enter.
#include <optional>
#include <string>
#include <vector>

namespace tarvel::host {

class SingleInstance {
 public:
  enum class Role { primary, forwarded, unavailable };

  // Becomes the running instance (listening), or forwards `urls` to the one already running.
  // A socket that another user listens on gets nothing: `unavailable`.
  Role acquire(const std::string& socket_path, const std::vector<std::string>& urls);

  // After `primary`: the listening socket, readable when a later start connects.
  int listen_fd() const { return fd_; }

  // Accepts one later start and reads its addresses; nullopt for a foreign user or bad data.
  std::optional<std::vector<std::string>> receive() const;

  // Gives up the socket (before a restart replaces this process).
  void release();

  ~SingleInstance() { release(); }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tarvel::host
