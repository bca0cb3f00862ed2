#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/arguments.hpp"

// The arguments as the kernel lays them out: one block of NUL-terminated strings, which is what
// /proc/<pid>/cmdline shows.
TEST(Arguments, DeepLinksLeaveNoTraceInTheArgumentMemory) {
  const std::vector<std::string> given{"tarvel", "--data-dir", "/tmp/d", "tarvel://auth?token=secret-1&state=s",
                                       "TARVEL://auth?token=secret-2", "other"};
  std::string block;
  for (const auto& a : given) block += a + '\0';
  std::vector<char*> argv;
  for (size_t at = 0; at < block.size(); at += std::string(block.data() + at).size() + 1) argv.push_back(block.data() + at);
  tarvel::host::hide_deep_links(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(block.find("secret"), std::string::npos);
  EXPECT_EQ(std::string(argv[0]), "tarvel");
  EXPECT_EQ(std::string(argv[2]), "/tmp/d");
  EXPECT_EQ(std::string(argv[5]), "other");
  EXPECT_EQ(std::string(argv[3]), "");
}
