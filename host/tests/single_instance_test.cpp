/*
 * Runs SingleInstance against real Unix sockets and checks the role that acquire returns. The
 * first to acquire a path is primary, a later one passes its address list over and becomes
 * forwarded, and a path that cannot serve gives unavailable. Paths from socket_path carry the
 * process id and a name per test, so runs side by side do not meet.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <sys/stat.h>

#include "posix/single_instance.hpp"

using tarvel::host::SingleInstance;
namespace fs = std::filesystem;

namespace {
std::string socket_path(const char* name) {
  return (fs::temp_directory_path() / ("tarvel-si-" + std::to_string(::getpid()) + "-" + name)).string();
}
}  // namespace

TEST(SingleInstance, LaterStartHandsItsAddressesToTheFirst) {
  auto path = socket_path("handoff");
  SingleInstance first;
  ASSERT_EQ(first.acquire(path, {}), SingleInstance::Role::primary);
  // Runs on its own thread so the primary can take the list while this thread is inside
  // second.acquire.
  auto received = std::async(std::launch::async, [&] { return first.receive(); });
  SingleInstance second;
  EXPECT_EQ(second.acquire(path, {"tarvel://auth?token=a%20b", "tarvel://x"}), SingleInstance::Role::forwarded);
  auto urls = received.get();
  ASSERT_TRUE(urls);
  // Order is kept and the text arrives byte for byte: %20 must not turn into a space on the way.
  EXPECT_EQ(*urls, (std::vector<std::string>{"tarvel://auth?token=a%20b", "tarvel://x"}));
  first.release();
  EXPECT_FALSE(fs::exists(path));
}

TEST(SingleInstance, SocketLeftByACrashedRunDoesNotBlockTheStart) {
  auto path = socket_path("stale");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  // bind alone creates the socket file. Without a listen, a later connect to it is refused, which
  // tells a leftover from a running primary.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  SingleInstance instance;
  EXPECT_EQ(instance.acquire(path, {}), SingleInstance::Role::primary);
}

TEST(SingleInstance, PathTooLongRunsOnItsOwn) {
  SingleInstance instance;
  // The path has 205 characters, while sun_path holds 108 bytes on Linux, so no socket can be
  // bound there.
  EXPECT_EQ(instance.acquire("/tmp/" + std::string(200, 'x'), {}), SingleInstance::Role::unavailable);
}

TEST(SingleInstance, AddressesGoOnlyToAProgramOfTheSameUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  auto path = socket_path("foreign");
  int ready[2], got[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(got), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The group is dropped before the user, because a process that has given up root may no longer
  // change its group. The child leaves through _exit so it never runs the rest of the test
  // program.
  if (child == 0) {
    // Another user's listener at the path: reports whether anything arrived within 3 s.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1) != 0) ::_exit(3);
    ::chmod(path.c_str(), 0777);
    (void)!::write(ready[1], "r", 1);
    pollfd p{fd, POLLIN, 0};
    char received = 'n';
    if (::poll(&p, 1, 3000) == 1) {
      int c = ::accept(fd, nullptr, nullptr);
      char buf[256];
      // A bare connection does not count as a leak: if the peer closes without sending, read
      // returns 0 and the verdict stays 'n'.
      received = ::read(c, buf, sizeof buf) > 0 ? 'y' : 'n';
    }
    (void)!::write(got[1], &received, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  SingleInstance second;
  EXPECT_EQ(second.acquire(path, {"tarvel://auth?token=secret&state=s"}), SingleInstance::Role::unavailable);
  EXPECT_TRUE(fs::exists(path));  // another user's socket is left alone
  ASSERT_EQ(::read(got[0], &c, 1), 1);
  EXPECT_EQ(c, 'n') << "the address reached another user's program";
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::unlink(path.c_str());
  for (int fd : {ready[0], ready[1], got[0], got[1]}) ::close(fd);
}
