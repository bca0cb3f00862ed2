/*
 * Sends raw JSON texts with an origin into a Bridge and compares the answers that come back.
 * `call` turns the callback style of `handle` into a plain return value, and `echo_bridge`
 * supplies a bridge whose single command counts its runs, so a test can tell a refusal from a
 * handler that ran. The counter belongs to the test and must outlive the bridge, which keeps a
 * pointer to it.
 */
#include <gtest/gtest.h>

#include "core/bridge.hpp"
#include "fake_platform.hpp"

using namespace tarvel::host;
using tarvel::host::testing::ReplyBox;

namespace {

// Blocks until the reply arrives, so a bridge that stayed silent would hang the test instead of
// failing it.
json call(const Bridge& bridge, const std::string& origin, const std::string& message) {
  ReplyBox box;
  bridge.handle(origin, message, box.sender());
  return box.wait();
}

Bridge echo_bridge(int* calls) {
  Bridge b({"tarvel-app://app"});
  // The trailing `false` makes `n` optional: a call with just `text` succeeds, yet an `n` of 1.5
  // is still refused.
  b.add("echo", {{"text", ArgType::string}, {"n", ArgType::integer, false}}, [calls](const json& args, Reply reply) {
    ++*calls;
    reply.ok(args["text"]);
  });
  return b;
}

}  // namespace

TEST(Bridge, AnswersEveryCallWithItsId) {
  int calls = 0;
  Bridge b = echo_bridge(&calls);
  EXPECT_EQ(call(b, "tarvel-app://app", R"({"id":7,"cmd":"echo","args":{"text":"hoi"}})"),
            json::parse(R"({"id":7,"ok":true,"result":"hoi"})"));
  EXPECT_EQ(calls, 1);
}

TEST(Bridge, RefusesBeforeAnythingRuns) {
  int calls = 0;
  Bridge b = echo_bridge(&calls);
  struct Row {
    const char* origin;
    const char* message;
    const char* error;
  };
  const Row rows[] = {
      {"https://evil.example", R"({"id":1,"cmd":"echo","args":{"text":"x"}})",
       "origin \"https://evil.example\" may not call the host"},
      {"http://localhost:5175", R"({"id":1,"cmd":"echo","args":{"text":"x"}})",
       "origin \"http://localhost:5175\" may not call the host"},
      {"tarvel-app://app", R"({"id":1,"cmd":"plugin:shell|execute","args":{}})",
       "command \"plugin:shell|execute\" is not allowed"},
      {"tarvel-app://app", R"({"id":1,"cmd":"echo","args":{}})", "missing required argument \"text\" for command \"echo\""},
      {"tarvel-app://app", R"({"id":1,"cmd":"echo","args":{"text":5}})",
       "invalid argument \"text\" for command \"echo\": expected a string"},
      {"tarvel-app://app", R"({"id":1,"cmd":"echo","args":{"text":"x","n":1.5}})",
       "invalid argument \"n\" for command \"echo\": expected an integer"},
      {"tarvel-app://app", R"({"id":1,"cmd":"echo","args":[1]})",
       "invalid argument \"args\" for command \"echo\": expected an object"},
  };
  for (const auto& row : rows) {
    json reply = call(b, row.origin, row.message);
    EXPECT_EQ(reply["id"], 1) << row.message;
    EXPECT_EQ(reply["ok"], false) << row.message;
    EXPECT_EQ(reply["error"], row.error) << row.message;
  }
  // One check after the loop covers the seven rows, since a single handler run would leave the
  // counter above 0.
  EXPECT_EQ(calls, 0);
}

TEST(Bridge, MalformedMessagesStillGetAnAnswer) {
  int calls = 0;
  Bridge b = echo_bridge(&calls);
  // The last two texts are valid JSON but lack a usable `cmd`; they count as malformed, not as an
  // unknown command.
  for (const char* message : {"", "not json", "[1,2]", R"({"id":3})", R"({"id":3,"cmd":4})"}) {
    json reply = call(b, "tarvel-app://app", message);
    EXPECT_EQ(reply["ok"], false) << message;
    EXPECT_EQ(reply["error"], "malformed bridge message") << message;
  }
}

TEST(Bridge, HandlersThatFailOrForgetStillAnswer) {
  Bridge b({"tarvel-app://app"});
  b.add("throws", {}, [](const json&, Reply) { throw std::runtime_error("kapot"); });
  // The handler returns without touching its Reply, so the error text has to come from the host
  // side.
  b.add("forgets", {}, [](const json&, Reply) {});
  b.add("twice", {}, [](const json&, Reply reply) {
    reply.ok(1);
    reply.fail("late");
  });
  EXPECT_EQ(call(b, "tarvel-app://app", R"({"id":1,"cmd":"throws"})")["error"], "kapot");
  EXPECT_EQ(call(b, "tarvel-app://app", R"({"id":2,"cmd":"forgets"})")["error"], "the command ended without an answer");
  int answers = 0;
  // Counts sender calls directly, because a ReplyBox keeps just the latest text and would hide a
  // second answer.
  b.handle("tarvel-app://app", R"({"id":3,"cmd":"twice"})", [&](std::string) { ++answers; });
  EXPECT_EQ(answers, 1);
}

TEST(Bridge, RegisteringANameTwiceIsAnError) {
  Bridge b({});
  b.add("save_file", {}, [](const json&, Reply) {});
  EXPECT_THROW(b.add("save_file", {}, [](const json&, Reply) {}), std::logic_error);
}
