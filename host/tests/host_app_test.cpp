/*
 * Drives a whole HostApp through its message entry point, with a FakePlatform recording what would
 * have reached the desktop. `invoke` wraps a command in the JSON envelope, waits for the reply and
 * returns it, so the tests compare both that reply and the platform's records. Checking the
 * records matters for refusals: an error reply alone does not show that nothing was opened, shown
 * or sent to the page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/host_app.hpp"
#include "fake_platform.hpp"

using namespace tarvel::host;
using tarvel::host::testing::FakePlatform;
using tarvel::host::testing::ReplyBox;

namespace {

// Sends the given origin along with the message, the interface's own by default. The origin the
// window shows is a separate value, `platform.origin`, and the two can differ.
json invoke(HostApp& app, const std::string& cmd, const json& args = json::object(),
            const std::string& origin = "tarvel-app://app") {
  ReplyBox box;
  app.handle_message(origin, json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump(), box.sender());
  return box.wait();
}

}  // namespace

TEST(HostApp, ExposesOnlyTheInterfaceCommands) {
  FakePlatform platform;
  HostApp app(platform, {});
  for (const char* cmd : {"save_file", "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
                          "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
                          "plugin:deep-link|get_current", "plugin:process|exit", "plugin:process|restart",
                          "plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:event|listen",
                          "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
                          "open_file_window"})
    EXPECT_TRUE(app.bridge().has(cmd)) << cmd;
  // The last name ends in a space: command names are matched exactly, not trimmed.
  for (const char* cmd : {"plugin:shell|execute", "plugin:fs|read_file", "plugin:http|fetch", "save_file "})
    EXPECT_EQ(invoke(app, cmd)["error"], "command \"" + std::string(cmd) + "\" is not allowed");
  EXPECT_EQ(invoke(app, "plugin:app|version")["result"], TARVEL_VERSION);
  EXPECT_EQ(invoke(app, "plugin:app|name")["result"], "Tarvel");
  EXPECT_EQ(invoke(app, "plugin:app|identifier")["result"], "com.tarvel.app");
}

TEST(HostApp, FileWindowsShowOnlyPassiveFilesAndOnlyForTheInterface) {
  FakePlatform platform;
  HostApp app(platform, {});
  // Case and parameters do not matter, as `IMAGE/JPEG` and the charset row show. A fitting prefix
  // is not enough, though: SVG and HTML can carry script and are refused despite `image/` and
  // `text/`, and `image/` without a subtype is refused too.
  const std::vector<std::pair<std::string, bool>> types = {
      {"image/png", true},        {"application/pdf", true},  {"text/plain; charset=utf-8", true},
      {"audio/mpeg", true},       {"video/mp4", true},        {"IMAGE/JPEG", true},
      {"image/svg+xml", false},   {"text/html", false},       {"text/xsl", false},
      {"application/xml", false}, {"text/javascript", false}, {"application/octet-stream", false},
      {"image/", false},          {"", false}};
  for (const auto& [type, shown] : types) {
    json reply = invoke(app, "open_file_window", {{"title", "f"}, {"type", type}, {"contents", {1, 2, 3}}});
    EXPECT_EQ(reply["ok"], shown) << type << ": " << reply.dump();
  }
  // Six rows are marked true, so six windows; ASSERT stops here because the next lines index into
  // the list.
  ASSERT_EQ(platform.file_windows.size(), 6u);
  EXPECT_EQ(platform.file_windows[0].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(platform.file_windows[0].print);

  // Empty contents are accepted, and `print` reaches the platform as given; when left out it was
  // false above.
  EXPECT_EQ(invoke(app, "open_file_window",
                   {{"title", "scan.pdf"}, {"type", "application/pdf"}, {"contents", json::array()}, {"print", true}})["ok"],
            true);
  EXPECT_TRUE(platform.file_windows.back().print);
  // 256 is one past the largest byte value, so the request fails instead of wrapping to 0.
  EXPECT_EQ(invoke(app, "open_file_window", {{"title", "x"}, {"type", "image/png"}, {"contents", {256}}})["ok"], false);
  // Another origin (an outside page, a mail frame) is refused before anything is shown.
  EXPECT_EQ(invoke(app, "open_file_window", {{"title", "x"}, {"type", "image/png"}, {"contents", {1}}},
                   "https://evil.example")["ok"],
            false);
  // Six from the table plus the printed one; the two refused calls added nothing.
  EXPECT_EQ(platform.file_windows.size(), 7u);
}

TEST(HostApp, DevOriginOnlyInDevelopmentMode) {
  FakePlatform platform;
  HostApp release(platform, {});
  HostApp dev(platform, {.dev = true});
  EXPECT_EQ(invoke(release, "plugin:app|name", {}, "http://localhost:5175")["ok"], false);
  EXPECT_EQ(invoke(dev, "plugin:app|name", {}, "http://localhost:5175")["ok"], true);
  // Development mode lets in the dev server on port 5175, not whatever else runs on localhost.
  EXPECT_EQ(invoke(dev, "plugin:app|name", {}, "http://localhost:8787")["ok"], false);
}

TEST(HostApp, OpenerAllowList) {
  FakePlatform platform;
  HostApp app(platform, {});
  for (const char* url : {"https://example.com/a?b", "http://localhost:8787/", "mailto:a@b.nl", "tel:+31201234567"})
    EXPECT_EQ(invoke(app, "plugin:opener|open_url", {{"url", url}})["ok"], true) << url;
  // `https:` has a permitted scheme but no host, so the scheme alone does not decide.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "things:///add?title=x", "/usr/bin/xterm", "https:"})
    EXPECT_EQ(invoke(app, "plugin:opener|open_url", {{"url", url}})["ok"], false) << url;
  // The address is fine here; naming a program to open it with is what gets the call refused.
  EXPECT_EQ(invoke(app, "plugin:opener|open_url", {{"url", "https://example.com"}, {"with", "/bin/sh"}})["ok"], false);
  // The exact list also proves that no refused address reached the platform.
  EXPECT_EQ(platform.opened, (std::vector<std::string>{"https://example.com/a?b", "http://localhost:8787/",
                                                       "mailto:a@b.nl", "tel:+31201234567"}));
}

TEST(HostApp, TestOpenerRecordsInsteadOfLaunching) {
  FakePlatform platform;
  // The process id keeps simultaneous runs apart, and a leftover file is removed because the test
  // reads from the first line.
  auto file = std::filesystem::temp_directory_path() / ("tarvel-opener-" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  HostApp app(platform, {.test_opener_file = file.string()});
  EXPECT_TRUE(app.open_external("https://example.com/x"));
  EXPECT_EQ(invoke(app, "plugin:opener|reveal_item_in_dir", {{"path", "/tmp/a.pdf"}})["ok"], true);
  std::ifstream in(file);
  std::string a, b;
  std::getline(in, a);
  std::getline(in, b);
  EXPECT_EQ(a, "https://example.com/x");
  EXPECT_EQ(b, "reveal /tmp/a.pdf");
  // With a recording file set, the platform is not asked to open anything, even though
  // `open_external` reports success.
  EXPECT_TRUE(platform.opened.empty());
  std::filesystem::remove(file);
}

TEST(HostApp, DeepLinksWaitUntilTheInterfaceListens) {
  FakePlatform platform;
  HostApp app(platform, {.start_urls = HostApp::deep_links_in({"--x", "tarvel://auth?token=a", "other"})});
  EXPECT_EQ(invoke(app, "plugin:deep-link|get_current")["result"], json({"tarvel://auth?token=a"}));

  // Nobody listens yet: the address is kept for get_current, not dropped.
  app.deliver_deep_links({"tarvel://auth?token=b"});
  EXPECT_TRUE(platform.evals.empty());
  // The first address is still there after an earlier `get_current`, so reading does not use the
  // list up.
  EXPECT_EQ(invoke(app, "plugin:deep-link|get_current")["result"],
            json({"tarvel://auth?token=a", "tarvel://auth?token=b"}));

  EXPECT_EQ(invoke(app, "plugin:event|listen", {{"event", "deep-link://new-url"}})["ok"], true);
  app.deliver_deep_links({"tarvel://auth?token=c"});
  // Just the third address is sent; the two that arrived before anyone listened are not replayed
  // as events.
  ASSERT_EQ(platform.evals.size(), 1u);
  EXPECT_NE(platform.evals[0].find(R"({"event":"deep-link://new-url","payload":["tarvel://auth?token=c"]})"),
            std::string::npos);

  // A page of another origin in the window never receives the address.
  app.page_changed();
  // The listen call below carries the right origin, but the window now shows another one. Delivery
  // must therefore look at the page present at that moment, not at who subscribed.
  platform.origin = "http://localhost:8787";
  EXPECT_EQ(invoke(app, "plugin:event|listen", {{"event", "deep-link://new-url"}}, "tarvel-app://app")["ok"], true);
  app.deliver_deep_links({"tarvel://auth?token=d"});
  EXPECT_EQ(platform.evals.size(), 1u);
}

TEST(HostApp, NoStartAddressesMeansNothing) {
  FakePlatform platform;
  HostApp app(platform, {});
  // Compares the whole reply, because indexing a missing "result" would read as null as well.
  EXPECT_EQ(invoke(app, "plugin:deep-link|get_current"), json::parse(R"({"id":1,"ok":true,"result":null})"));
}

TEST(HostApp, EventsAndDialogs) {
  FakePlatform platform;
  HostApp app(platform, {});
  EXPECT_EQ(invoke(app, "plugin:event|listen", {{"event", "bad name!"}})["ok"], false);
  // Emitting does not need a listener on the host side: the script is run although no listen call
  // has succeeded.
  EXPECT_EQ(invoke(app, "plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}})["ok"], true);
  ASSERT_EQ(platform.evals.size(), 1u);
  EXPECT_NE(platform.evals[0].find(R"({"event":"ping","payload":{"n":1}})"), std::string::npos);

  platform.message_answer = "Cancel";
  json reply = invoke(app, "plugin:dialog|message", {{"message", "Weet je het zeker?"}, {"buttons", "OkCancel"}, {"kind", "warning"}});
  EXPECT_EQ(reply["result"], "Cancel");
  ASSERT_EQ(platform.messages.size(), 1u);
  // "OkCancel" is split into separate button labels, and the title falls back to the app name when
  // none is given.
  EXPECT_EQ(platform.messages[0].buttons, (std::vector<std::string>{"Ok", "Cancel"}));
  EXPECT_EQ(platform.messages[0].title, "Tarvel");
  EXPECT_EQ(invoke(app, "plugin:dialog|message", {{"message", "x"}, {"buttons", "Maybe"}})["ok"], false);
  // Still one dialog: the unknown button set was refused before the platform was asked.
  EXPECT_EQ(platform.messages.size(), 1u);

  // `file_answer` is still empty, so this is a cancelled dialog, which gives null and not an
  // error.
  EXPECT_EQ(invoke(app, "plugin:dialog|save", {{"options", {{"defaultPath", "a.pdf"}}}})["result"], nullptr);
  platform.file_answer = std::vector<std::string>{"/home/u/a.pdf"};
  EXPECT_EQ(invoke(app, "plugin:dialog|save", {{"options", {{"defaultPath", "a.pdf"}}}})["result"], "/home/u/a.pdf");

  EXPECT_EQ(invoke(app, "plugin:process|exit", {{"code", 3}})["ok"], true);
  EXPECT_EQ(platform.exit_code, 3);
}
