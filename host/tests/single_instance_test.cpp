#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>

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
  auto received = std::async(std::launch::async, [&] { return first.receive(); });
  SingleInstance second;
  EXPECT_EQ(second.acquire(path, {"tarvel://auth?token=a%20b", "tarvel://x"}), SingleInstance::Role::forwarded);
  auto urls = received.get();
  ASSERT_TRUE(urls);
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
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the file stays, nobody listens
  SingleInstance instance;
  EXPECT_EQ(instance.acquire(path, {}), SingleInstance::Role::primary);
}

TEST(SingleInstance, PathTooLongRunsOnItsOwn) {
  SingleInstance instance;
  EXPECT_EQ(instance.acquire("/tmp/" + std::string(200, 'x'), {}), SingleInstance::Role::unavailable);
}
