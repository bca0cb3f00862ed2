/*
 * Tests the commands that lean on outside services: the credential store, web requests made by the
 * host, and the updater. Stores are passed in through the options, and web requests go to a
 * LoopbackServer, so no real keyring or remote host is needed. The tests run commands through
 * `invoke` and look at the reply, which may be produced on another thread; stores, servers and
 * captured data are therefore declared before the app that uses them.
 */
#include <gtest/gtest.h>

#include <map>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/host_app.hpp"
#include "fake_platform.hpp"
#include "loopback_server.hpp"

using namespace tarvel::host;
using tarvel::host::testing::CannedResponse;
using tarvel::host::testing::FakePlatform;
using tarvel::host::testing::LoopbackServer;
using tarvel::host::testing::ReplyBox;

namespace {

json invoke(HostApp& app, const std::string& cmd, const json& args = json::object()) {
  ReplyBox box;
  app.handle_message("tarvel-app://app", json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump(), box.sender());
  return box.wait();
}

// Locks around each access because the app may call a store from a worker thread.
class MemoryStore : public CredentialStore {
 public:
  SecretResult get(const std::string& n) override {
    std::lock_guard l(m);
    auto it = values.find(n);
    // An unknown name gives neither a value nor an error, and the command turns that into a null
    // result.
    return {it == values.end() ? std::nullopt : std::optional(it->second), std::nullopt};
  }
  SecretResult set(const std::string& n, const std::string& v) override {
    std::lock_guard l(m);
    values[n] = v;
    return {};
  }
  SecretResult remove(const std::string& n) override {
    std::lock_guard l(m);
    values.erase(n);
    return {};
  }
  std::mutex m;
  std::map<std::string, std::string> values;
};

}  // namespace

TEST(Services, Credentials) {
  FakePlatform platform;
  MemoryStore store;
  HostApp app(platform, {.services = {.credentials = &store}});
  EXPECT_EQ(invoke(app, "get_secret", {{"name", "session-token"}})["result"], nullptr);
  EXPECT_EQ(invoke(app, "set_secret", {{"name", "session-token"}, {"value", "abc"}})["ok"], true);
  EXPECT_EQ(invoke(app, "get_secret", {{"name", "session-token"}})["result"], "abc");
  EXPECT_EQ(invoke(app, "delete_secret", {{"name", "session-token"}})["ok"], true);
  EXPECT_EQ(invoke(app, "get_secret", {{"name", "session-token"}})["result"], nullptr);
  // The refused names are empty or contain a space, a path or a line break; the last would be easy
  // to miss in a pattern that tolerates a final newline.
  for (const char* bad : {"", "a b", "../x", "naam\n"})
    EXPECT_EQ(invoke(app, "set_secret", {{"name", bad}, {"value", "v"}})["error"], "invalid secret name \"" + std::string(bad) + "\"");
  // Empty both because the delete worked and because no refused name got as far as the store.
  EXPECT_TRUE(store.values.empty());
  EXPECT_EQ(invoke(app, "set_secret", {{"name", "x"}})["ok"], false);  // value missing

  HostApp without(platform, {});
  // Without a store the answer is an error, not null, so it cannot be taken for a secret that was
  // not saved.
  EXPECT_EQ(invoke(without, "get_secret", {{"name", "session-token"}})["error"],
            "no credential store is available on this system");
}

// A locked keyring can leave a request unanswered for as long as nobody types the password.
TEST(Services, CredentialStoreThatDoesNotAnswerTimesOut) {
  // A store whose calls block until the test releases them, after which they return a late value.
  struct Hung : CredentialStore {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    SecretResult wait() {
      std::unique_lock l(m);
      // The condition also covers a call that starts after the release and would otherwise miss
      // the notification.
      cv.wait(l, [&] { return released; });
      return {std::string("late"), std::nullopt};
    }
    SecretResult get(const std::string&) override { return wait(); }
    SecretResult set(const std::string&, const std::string&) override { return wait(); }
    SecretResult remove(const std::string&) override { return wait(); }
  };
  auto store = std::make_shared<Hung>();  // outlives the worker that is still waiting on it
  FakePlatform platform;
  // A short limit of 50 ms keeps the test quick; the same number comes back in the error text.
  HostApp app(platform, {.services = {.credentials = store.get(), .credential_timeout_ms = 50}});
  for (const char* cmd : {"get_secret", "delete_secret"})
    EXPECT_EQ(invoke(app, cmd, {{"name", "session-token"}})["error"],
              "the system credential store did not answer: no answer within 50 ms (is it locked?)")
        << cmd;
  {
    std::lock_guard l(store->m);
    store->released = true;
  }
  // More than one timed-out request may be waiting, so wake them all.
  store->cv.notify_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the late answers find their replies settled
}

TEST(Services, OutsideFetchRefusals) {
  FakePlatform platform;
  // Plain http to this computer is allowed here, so the two service rows are refused for being the
  // service and not for their scheme.
  HostApp app(platform, {.services = {.outside = {.service_origin = "http://localhost:8787", .allow_loopback_http = true}}});
  struct Row {
    json args;
    const char* error_start;
  };
  const std::vector<Row> rows{
      {{{"url", "http://example.com/feed.ics"}}, "only https addresses may be requested"},
      {{{"url", "http://10.0.0.1/"}}, "only https addresses may be requested"},
      {{{"url", "ftp://example.com/x"}}, "only https addresses may be requested"},
      {{{"url", "file:///etc/passwd"}}, "only https addresses may be requested"},
      {{{"url", "http://localhost:8787/api/me"}}, "requests to the Tarvel service do not go through this command"},
      {{{"url", "http://127.0.0.1:8787/api/me"}}, "requests to the Tarvel service do not go through this command"},
      {{{"url", "https://example.com/"}, {"headers", {{"Cookie", "a=b"}}}}, "the header \"Cookie\" may not be set"},
      {{{"url", "https://example.com/"}, {"headers", {{"X-A", "1\r\nHost: evil"}}}}, "invalid value for header \"X-A\""},
      {{{"url", "https://example.com/"}, {"method", "GET /x"}}, "invalid method"},
      {{{"url", "not an address"}}, "\"not an address\" is not a valid address"},
  };
  for (const Row& r : rows) {
    auto reply = invoke(app, "outside_fetch", r.args);
    EXPECT_EQ(reply["ok"], false) << r.args;
    // Compares only the beginning, since some messages go on to quote the address.
    EXPECT_TRUE(reply.value("error", "").starts_with(r.error_start)) << r.args << " -> " << reply;
  }
  // Release builds: plain http to this computer is refused too.
  HostApp release(platform, {.services = {.outside = {.service_origin = "http://localhost:8787"}}});
  EXPECT_EQ(invoke(release, "outside_fetch", {{"url", "http://127.0.0.1:9/feed.ics"}})["error"],
            "only https addresses may be requested: \"http://127.0.0.1:9/feed.ics\"");
  HostApp remote(platform, {.services = {.outside = {.service_origin = "https://api.tarvel.example"}}});
  // For a remote service the host name alone decides: other letter case and port 8443 still count
  // as the service. On loopback the port does matter, as the test server below is reached on
  // another port than 8787.
  EXPECT_TRUE(invoke(remote, "outside_fetch", {{"url", "https://API.tarvel.example:8443/x"}})["error"]
                  .get<std::string>()
                  .starts_with("requests to the Tarvel service"));
}

TEST(Services, OutsideFetchAnswers) {
  // Written on the server thread and read here after the reply, which follows the write. Declared
  // before `server` so that it outlives that thread.
  std::string last_head;
  LoopbackServer server([&](const std::string& head) {
    last_head = head;
    // 64 * 1024 + 1 is 65537 bytes, one more than `max_bytes` allows.
    if (head.starts_with("GET /big")) return CannedResponse{200, "", std::string(64 * 1024 + 1, 'x')};
    if (head.starts_with("GET /moved")) return CannedResponse{302, "Location: /feed\r\n", ""};
    if (head.starts_with("GET /away")) return CannedResponse{302, "Location: http://example.com/feed\r\n", ""};
    if (head.starts_with("POST /feed")) return CannedResponse{201, "", "made"};
    if (head.starts_with("GET /feed"))
      return CannedResponse{200, "Content-Type: text/calendar\r\nSet-Cookie: s=1\r\n", "BEGIN:VCALENDAR\xff"};
    return CannedResponse{404, "X-Reason: none\r\n", "{\"error\":\"not found\"}"};
  });
  FakePlatform platform;
  HostApp app(platform, {.services = {.outside = {.service_origin = "http://localhost:8787", .max_bytes = 64 * 1024,
                                                  .allow_loopback_http = true}}});

  auto missing = invoke(app, "outside_fetch", {{"url", server.url("/nothing")}});
  // A 404 is still a successful call: `ok` tells whether an answer came, `status` what it said.
  ASSERT_EQ(missing["ok"], true) << missing;
  EXPECT_EQ(missing["result"]["status"], 404);
  // The server sent `X-Reason`; header names are handed over in lower case.
  EXPECT_EQ(missing["result"]["headers"]["x-reason"], "none");
  EXPECT_EQ(missing["result"]["body"], "{\"error\":\"not found\"}");

  auto feed = invoke(app, "outside_fetch", {{"url", server.url("/moved")}, {"headers", {{"Authorization", "Bearer t"}}}});
  ASSERT_EQ(feed["ok"], true) << feed;
  EXPECT_EQ(feed["result"]["status"], 200);
  // Reports the address reached after the redirect, not the one asked for.
  EXPECT_EQ(feed["result"]["url"], server.url("/feed"));
  // The lone byte FF is not valid UTF-8 and JSON text must be, so it becomes the replacement
  // character, EF BF BD.
  EXPECT_EQ(feed["result"]["body"], "BEGIN:VCALENDAR\xEF\xBF\xBD");
  EXPECT_FALSE(feed["result"]["headers"].contains("set-cookie"));
  // `last_head` now holds the second request, so the header was sent again after a redirect within
  // the same host.
  EXPECT_NE(last_head.find("Authorization: Bearer t"), std::string::npos);

  // The handler matches "POST" in capitals, so the lower-case method must have been converted.
  auto post = invoke(app, "outside_fetch", {{"url", server.url("/feed")}, {"method", "post"}, {"body", "{}"}});
  EXPECT_EQ(post["result"]["status"], 201);
  EXPECT_EQ(post["result"]["body"], "made");

  EXPECT_EQ(invoke(app, "outside_fetch", {{"url", server.url("/big")}})["error"], "the answer is larger than 65536 bytes");
  // A redirect may not lead out to plain http on another host.
  EXPECT_TRUE(invoke(app, "outside_fetch", {{"url", server.url("/away")}})["error"]
                  .get<std::string>()
                  .starts_with("only https addresses may be requested"));
}

TEST(Services, UpdaterCommandsNeedACheckFirst) {
  FakePlatform platform;
  HostApp app(platform, {});
  // The steps build on each other: check offers an update, download fetches and verifies it,
  // install uses the result. Skipping a step gives an error that names the missing one.
  EXPECT_EQ(invoke(app, "plugin:updater|install")["error"],
            "no verified update is waiting; call plugin:updater|download first");
  EXPECT_EQ(invoke(app, "plugin:updater|download_and_install")["error"],
            "no update was offered; call plugin:updater|check first");
  // The options hold no public key, so even the first step is refused.
  EXPECT_EQ(invoke(app, "plugin:updater|check")["error"], "updates are off: this build has no update public key");
}
