// "/ai/…": model requests refused when the assistant is off, answered by the stand-in or by an
// outside provider (here a local server that speaks its protocol), failures as switched on, and
// the summary cache per user, thread, message count and locale.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

json modelRequest(const std::string& kind, const std::string& content) {
  return {{"model", "gpt-4o-mini"},
          {"max_tokens", 320},
          {"system", "You summarize email threads."},
          {"messages", json::array({{{"role", "user"}, {"content", content}}})},
          {"kind", kind},
          {"temperature", 0.2}};
}

const std::string kExcerpt =
    "Subject: Offerte dak\n\n[1] Anna de Vries (2 mrt 10:00)\nGeheime offerte van 700 euro.";

TEST(Ai, StandInAnswersFromTheRequestWithoutEchoingTheMail) {
  TestService svc;
  const std::string token = svc.registerUser("ai@example.nl");
  // The body is the same one that succeeds next, so the 401 can come from nothing but the missing
  // token.
  EXPECT_EQ(svc.post("/api/ai/messages", modelRequest("summary", kExcerpt)).status, 401);

  auto summary = svc.post("/api/ai/messages", modelRequest("summary", kExcerpt), bearer(token));
  // Stops the test on failure, because an error answer has no text to convert to a string in the
  // next step.
  ASSERT_EQ(summary.status, 200) << summary.body;
  const std::string text = summary.parsed()["text"];
  EXPECT_EQ(text,
            "• Anna schreef het laatste van 1 bericht over \"Offerte dak\".\n"
            "• Lees de thread en beslis of een reactie nodig is.");
  EXPECT_EQ(text.find("700"), std::string::npos);

  auto replies = svc.post("/api/ai/messages", modelRequest("instant-replies", kExcerpt), bearer(token));
  ASSERT_EQ(replies.status, 200);
  // The text field is itself JSON in a string, so it is parsed a second time before its three
  // options can be counted.
  EXPECT_EQ(json::parse(replies.parsed()["text"].get<std::string>())["options"].size(), 3u);

  json broken = modelRequest("summary", "x");
  // With a valid token and an empty message list, the 400 has to come from the check on the body.
  broken["messages"] = json::array();
  EXPECT_EQ(svc.post("/api/ai/messages", broken, bearer(token)).status, 400);
}

TEST(Ai, RefusedWhenOffAndFailuresAsSwitchedOn) {
  TestService off([](Config& c) { c.ai.mode = ai::Mode::Off; });
  // Registering has to work with the assistant off; the 403 below then cannot be a matter of a
  // missing login.
  const std::string token = off.registerUser("off@example.nl");
  auto refused = off.post("/api/ai/messages", modelRequest("summary", kExcerpt), bearer(token));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.parsed()["error"], "De AI-dienst staat uit op deze server.");

  struct Row {
    ai::Failure failure;
    int status;
    bool hasText;
  };
  // NoText is the subtle row: the status is 200 and yet there is no text, so a caller cannot take
  // the status alone as proof of a summary.
  for (const Row& r : {Row{ai::Failure::ServerError, 500, false}, Row{ai::Failure::NoText, 200, false}}) {
    // The failure is part of the configuration, so each row needs a service of its own.
    TestService svc([&](Config& c) { c.ai.failure = r.failure; });
    const std::string t = svc.registerUser("fail@example.nl");
    auto res = svc.post("/api/ai/messages", modelRequest("summary", kExcerpt), bearer(t));
    EXPECT_EQ(res.status, r.status);
    EXPECT_EQ(res.parsed().contains("text"), r.hasText) << res.body;
  }
}

TEST(Ai, ForwardsToAConfiguredProviderWithItsKey) {
  httplib::Server provider;
  // The handler counts on a server thread while the test reads on its own, hence the atomic. The
  // two strings are written before the provider answers and must be read after svc.post has
  // returned.
  std::atomic<int> calls{0};
  std::string seenAuth, seenBody;
  provider.Post("/v1/messages", [&](const httplib::Request& req, httplib::Response& res) {
    ++calls;
    seenAuth = req.get_header_value("Authorization");
    seenBody = req.body;
    // Two text parts, to show that they are joined in order with nothing in between: "• Van de "
    // and "provider." become "• Van de provider."
    res.set_content(R"({"content":[{"type":"text","text":"• Van de "},{"type":"text","text":"provider."}]})",
                    "application/json");
  });
  // Binding comes first so that the port is known for the service's configuration;
  // listen_after_bind blocks, so it gets its own thread.
  const int providerPort = provider.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { provider.listen_after_bind(); });
  while (!provider.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    // The inner block ends the service before the provider is stopped below.
    TestService svc([&](Config& c) {
      c.ai.providerUrl = "http://127.0.0.1:" + std::to_string(providerPort) + "/v1/messages";
      c.ai.providerKey = "test-key-123";
    });
    const std::string token = svc.registerUser("prov@example.nl");
    auto res = svc.post("/api/ai/messages", modelRequest("summary", kExcerpt), bearer(token));
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(res.parsed()["text"], "• Van de provider.");
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seenAuth, "Bearer test-key-123");
    // The request carried "kind" for the service's own use; it must be taken out before the body
    // is forwarded.
    EXPECT_FALSE(json::parse(seenBody).contains("kind"));
    EXPECT_EQ(res.body.find("test-key-123"), std::string::npos);
  }
  // stop() makes listen_after_bind return. Joining first would wait forever.
  provider.stop();
  thread.join();
}

TEST(Ai, AProviderElsewhereIsNotSentTheKeyUnencrypted) {
  // One ordinary name, one name that merely begins with "localhost" and one private network
  // address. The second would slip through a comparison of the first letters.
  for (const char* url : {"http://ai.example.com/v1/messages", "http://localhost.example.com:80/v1",
                          "http://10.0.0.5:8080/v1/messages"}) {
    TestService svc([&](Config& c) {
      c.ai.providerUrl = url;
      c.ai.providerKey = "test-key-123";
    });
    const std::string token = svc.registerUser("elders@example.nl");
    auto res = svc.post("/api/ai/messages", modelRequest("summary", kExcerpt), bearer(token));
    EXPECT_EQ(res.status, 502) << url;
    // A failed connection could also give a 502, so the text is what shows that the address itself
    // was refused.
    EXPECT_NE(res.body.find("op deze computer"), std::string::npos) << res.body;
  }
}

TEST(Ai, SummaryCacheIsPerUserThreadCountAndLocale) {
  TestService svc;
  const std::string ann = svc.registerUser("ann@example.nl");
  const std::string bob = svc.registerUser("bob@example.nl");
  auto miss = svc.get("/api/ai/summary?threadId=t1&messageCount=2&locale=nl", bearer(ann));
  EXPECT_EQ(miss.status, 404);
  json store = {{"threadId", "t1"}, {"messageCount", 2}, {"locale", "nl"}, {"text", "• Samen."},
                {"model", "gpt-4o-mini"}};
  ASSERT_EQ(svc.post("/api/ai/summary", store, bearer(ann)).status, 200);
  auto hit = svc.get("/api/ai/summary?threadId=t1&messageCount=2&locale=nl", bearer(ann));
  ASSERT_EQ(hit.status, 200);
  EXPECT_EQ(hit.parsed()["text"], "• Samen.");
  // Each query changes one part of the key. A new message raises the count from 2 to 3, so the
  // summary stored for 2 is no longer found.
  for (const std::string& query : {"threadId=t1&messageCount=3&locale=nl",
                                   "threadId=t1&messageCount=2&locale=en"})
    EXPECT_EQ(svc.get("/api/ai/summary?" + query, bearer(ann)).status, 404) << query;
  EXPECT_EQ(svc.get("/api/ai/summary?threadId=t1&messageCount=2&locale=nl", bearer(bob)).status, 404);
  // An unreadable count is a 400, not a miss, although nothing could be stored under it.
  EXPECT_EQ(svc.get("/api/ai/summary?threadId=t1&messageCount=x&locale=nl", bearer(ann)).status, 400);
  // In a JSON body the count must be a number; the text "2" is not converted.
  store["messageCount"] = "2";
  EXPECT_EQ(svc.post("/api/ai/summary", store, bearer(ann)).status, 400);
}

}  // namespace
}  // namespace tarvel::ls::test
