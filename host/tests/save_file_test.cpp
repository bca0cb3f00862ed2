/*
 * Tests saving a file through the command interface and, for one failure, through `save_file`
 * directly. Each test gets its own directory, and counting its entries reveals temporary files
 * left behind. A save needs permission first: the fake save dialog returns a path, and the
 * following `save_file` may write there. The `save` helper does both steps, while `call` sends a
 * single command, which lets a test leave the dialog out.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "core/host_app.hpp"
#include "core/save_file.hpp"
#include "fake_platform.hpp"

using namespace tarvel::host;
using tarvel::host::testing::FakePlatform;
using tarvel::host::testing::ReplyBox;
namespace fs = std::filesystem;

namespace {

class SaveFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // directory.
    dir = fs::temp_directory_path() / ("tarvel-save-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  json call(const std::string& cmd, const json& args) {
    ReplyBox box;
    app.handle_message("tarvel-app://app", json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump(), box.sender());
    return box.wait();
  }
  // The user picks `path` in the save dialog.
  json choose(const std::string& path) {
    platform.file_answer = std::vector<std::string>{path};
    return call("plugin:dialog|save", json::object());
  }
  // The interface's way: the dialog first, then the write to the path it returned.
  json save(const json& args) {
    // Rows without a text path skip the dialog, since there is nothing to choose; they have to
    // fail on the argument itself.
    if (args.contains("path") && args["path"].is_string()) choose(args["path"].get<std::string>());
    return call("save_file", args);
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

  fs::path dir;
  // Must stay above `app`, which is built with a reference to it: members are created in this
  // order and destroyed in reverse.
  FakePlatform platform;
  HostApp app{platform, {}};
};

}  // namespace

TEST_F(SaveFile, WritesExactlyTheBytes) {
  json bytes = json::array();
  std::string expected;
  // Covers all 256 byte values, so a zero byte that ends a string or a converted line ending would
  // show up.
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(i);
    expected += static_cast<char>(i);
  }
  auto target = dir / "bijlage.bin";
  EXPECT_EQ(save({{"path", target.string()}, {"contents", bytes}}), json::parse(R"({"id":1,"ok":true,"result":null})"));
  EXPECT_EQ(read(target), expected);
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(SaveFile, EmptyContentsTruncateAndKeepPermissions) {
  auto target = dir / "old.txt";
  write(target, "oude inhoud");
  // Mode 0640 is set on purpose so that a save which swaps in a new file without copying the mode
  // is noticed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(save({{"path", target.string()}, {"contents", json::array()}})["ok"], true);
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SaveFile, BadArgumentsWriteNothing) {
  auto target = dir / "keep.txt";
  write(target, "bewaard");
  const json bad_args[] = {
      {{"path", target.string()}, {"contents", {1, 2, 256}}},
      {{"path", target.string()}, {"contents", {-1}}},
      {{"path", target.string()}, {"contents", {1.5}}},
      {{"path", target.string()}, {"contents", "abc"}},
      {{"path", target.string()}, {"contents", {"1"}}},
      {{"path", target.string()}},
      {{"contents", {1}}},
      {{"path", 5}, {"contents", {1}}},
  };
  for (const json& args : bad_args) {
    json reply = save(args);
    EXPECT_EQ(reply["ok"], false) << args;
    // The word "argument" shows that the check of the call refused it, not the file system.
    EXPECT_TRUE(reply["error"].get<std::string>().find("argument") != std::string::npos) << reply;
  }
  EXPECT_EQ(read(target), "bewaard");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SaveFile, FailuresReportTheSystemTextAndKeepTheOldFile) {
  // The dialog step succeeded for this path, so the error comes from the write itself. The number
  // in the text is the system's errno, 2 for a missing directory.
  json reply = save({{"path", (dir / "missing" / "x.txt").string()}, {"contents", {1}}});
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["error"], "No such file or directory (os error 2)");

  EXPECT_EQ(save({{"path", dir.string()}, {"contents", {1}}})["error"], "Is a directory (os error 21)");

  // A write that fails halfway (file size limit) must not destroy what was there.
  auto target = dir / "report.pdf";
  write(target, "the old report");
  std::vector<std::uint8_t> big(4096, 'x');
  // Crossing the size limit raises SIGXFSZ, which ends the process by default. Ignored, it makes
  // the write fail with an error instead: 4096 bytes do not fit under the limit of 100.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Lowers just the soft limit, which an ordinary process may raise again afterwards.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  auto error = save_file(target.string(), big);
  // The limit holds for the whole process, so it is lifted before any assertion may write output.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "File too large (os error 27)");
  EXPECT_EQ(read(target), "the old report");
  // The half-written temporary file has to be gone as well.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(SaveFile, FollowsASymbolicLink) {
  auto real = dir / "real.txt";
  write(real, "oud");
  fs::create_symlink(real, dir / "link.txt");
  // The numbers are the character codes of "nieuw".
  EXPECT_EQ(save({{"path", (dir / "link.txt").string()}, {"contents", {110, 105, 101, 117, 119}}})["ok"], true);
  // Renaming a new file over the link's own path would replace the link and leave `real.txt` with
  // the old text.
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(read(real), "nieuw");
}

TEST_F(SaveFile, WritesOnlyWhereTheSaveDialogJustPointed) {
  auto chosen = dir / "chosen.txt", other = dir / "other.txt";
  const std::string refusal = "save_file writes only to a file just chosen in the save dialog: \"";
  struct Row {
    const char* name;
    std::function<void()> before;
    fs::path target;
    bool allowed;
  };
  // The rows share one app and run in order. Row two chooses `chosen` but asks for `other` and is
  // refused; row three then succeeds without a new dialog, so a refusal does not use up the
  // choice. Row four repeats it and fails, because a successful write does. A path from the open
  // dialog gives no right to write, and a page change cancels a pending choice.
  const std::vector<Row> rows{
      {"no dialog", [] {}, other, false},
      {"another path than the dialog returned", [&] { choose(chosen.string()); }, other, false},
      {"the returned path", [] {}, chosen, true},
      {"the same path a second time", [] {}, chosen, false},
      {"a cancelled dialog", [&] { platform.file_answer.reset(); call("plugin:dialog|save", json::object()); }, chosen, false},
      {"a path the open dialog returned", [&] {
         platform.file_answer = std::vector<std::string>{other.string()};
         call("plugin:dialog|open", json::object());
       }, other, false},
      {"a choice made before the page changed", [&] { choose(chosen.string()); app.page_changed(); }, chosen, false},
  };
  for (const Row& r : rows) {
    r.before();
    json reply = call("save_file", {{"path", r.target.string()}, {"contents", {49}}});
    EXPECT_EQ(reply["ok"], r.allowed) << r.name << " -> " << reply;
    if (!r.allowed) EXPECT_EQ(reply["error"], refusal + r.target.string() + "\"") << r.name;
  }
  EXPECT_FALSE(fs::exists(other));
  // 49 is the character "1", written by the single permitted row.
  EXPECT_EQ(read(chosen), "1");
}
