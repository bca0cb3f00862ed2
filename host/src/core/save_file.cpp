/*
 * Writes the bytes to a temporary file in the target's directory, sets its mode, flushes it to
 * disk and only then renames it. Staying in one directory lets the rename replace the target in a
 * single step. A failure after mkstemp removes the temporary file.
 */
#include "core/save_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarvel::host {
namespace {

std::string os_error(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0644.
mode_t default_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> save_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (path.empty()) return os_error(ENOENT);
  std::string target = path;
  struct stat st {};
  mode_t mode = default_mode();
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      // Renaming over the link's own path would replace the link instead of the file it points to.
      if (realpath(path.c_str(), resolved)) target = resolved;
    }
    if (stat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
      mode = st.st_mode & 07777;
    }
  }
  auto slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tmpl = dir + "/." + name + ".tarvel-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return os_error(errno);

  auto abandon = [&](int err) {
    close(fd);
    unlink(tmpl.c_str());
    return os_error(err);
  };
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(errno);
    }
    written += static_cast<size_t>(n);
  }
  // mkstemp creates the file with mode 0600, so the wanted mode has to be set explicitly.
  if (fchmod(fd, mode) != 0) return abandon(errno);
  if (fsync(fd) != 0) return abandon(errno);
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmpl.c_str());
    return os_error(err);
  }
  if (rename(tmpl.c_str(), target.c_str()) != 0) {
    int err = errno;
    unlink(tmpl.c_str());
    return os_error(err);
  }
  return std::nullopt;
}

}  // namespace tarvel::host
