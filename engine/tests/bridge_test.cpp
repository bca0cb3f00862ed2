/*
 * Drives the engine's function registry from outside, the way a host program does: a function name
 * and a JSON text go in, a JSON text comes out, and the parsed answer is compared. Most tests use
 * the shared engineRegistry(); two build a Registry of their own, so that misbehaving functions
 * can be added without touching the shared one. The environment below switches on the check of
 * answers against their declarations for the whole run, and the test with the "liar" function
 * relies on it. Further tests go through the C functions, where the caller must give each answer
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvel/bridge/args.hpp"
#include "tarvel/bridge/c_api.h"
#include "tarvel/bridge/registry.hpp"

namespace tarvel::bridge {
namespace {

using nlohmann::json;

// Every answer in these tests is checked against its function's declared result.
class CheckAnswers : public ::testing::Environment {
 public:
  // GoogleTest runs this once before the first test. The switch is static, so it also holds for
  // the registries that tests create themselves; without it the "liar" answer below would pass
  // unnoticed.
  void SetUp() override { Registry::checkAnswers(true); }
};
// The variable exists only for its initialiser, which registers the environment during static
// initialisation, before the tests are run. GoogleTest takes ownership of the object and deletes
// it, so nothing here may.
const auto* const kCheckAnswers = ::testing::AddGlobalTestEnvironment(new CheckAnswers);

TEST(Bridge, MalformedCallsAnswerErrorValues) {
  struct Row {
    const char* name;
    const char* args;
    const char* code;
    const char* message;
  };
  // The rows follow a call inward: text that does not parse, valid JSON that is no object, an
  // unknown name, then single fields. A field error gives the full path to the value. In the row
  // with two messages the first has from.email and the second only from.name, so the path reads
  // threads[0].messages[1].from.email. An absent field is reported as "is missing", one of another
  // kind as "must be". The last row lacks a filename as well, yet is told to use callBytes: the
  // kind of call is judged before the fields.
  const std::vector<Row> rows = {
      {"engine.functions", "{", "bad_json", "the arguments are not valid JSON"},
      {"engine.functions", "{} x", "bad_json", "the arguments are not valid JSON"},
      {"engine.functions", "\"\xFF\"", "bad_json", "the arguments are not valid JSON"},
      {"engine.functions", "[1]", "bad_arguments", "the arguments must be a JSON object"},
      {"engine.functions", "null", "bad_arguments", "the arguments must be a JSON object"},
      {"engine.nope", "{}", "unknown_function", "unknown function: engine.nope"},
      {"", "{}", "unknown_function", "unknown function: "},
      {"mail.labelUnder", "{\"label\":\"a\"}", "bad_arguments",
       "path is missing: expected a string"},
      {"mail.labelUnder", "{\"label\":1,\"path\":\"a\"}", "bad_arguments",
       "label must be a string"},
      {"mail.inLinkedMailboxScope", "{\"threads\":{},\"accounts\":[]}", "bad_arguments",
       "threads must be an array"},
      {"mail.linkedMailboxes",
       R"({"accounts":[{"id":"a","email":"","displayName":"","color":"","providerConnectionId":7}]})",
       "bad_arguments", "accounts[0].providerConnectionId must be a string"},
      {"mail.threadSummaries",
       R"({"threads":[{"messages":[{"id":"m1","from":{"email":"a"},"receivedAt":"x"},
                                   {"id":"m2","from":{"name":"b"},"receivedAt":"x"}]}]})",
       "bad_arguments", "threads[0].messages[1].from.email is missing: expected a string"},
      {"mail.threadSummaries", R"({"threads":[{"messages":[]}]})", "bad_arguments",
       "threads[0].messages must not be empty"},
      {"accounts.syncFailure", R"({"provider":"imap"})", "bad_arguments",
       "provider must be \"gmail\" or \"outlook\""},
      {"import.round",
       R"({"tracker":{"startedAt":1,"lastDone":0,"lastProgressAt":"x"},"provider":"gmail","now":1})",
       "bad_arguments", "tracker.lastProgressAt must be an integer or null"},
      {"settings.hourRange", R"({"start":1,"end":2,"set":"middle"})", "bad_arguments",
       "set must be \"start\" or \"end\""},
      {"time.format", "{\"ms\":\"0\"}", "bad_arguments", "ms must be a number"},
      {"ids.make", "{\"prefix\":\"rem\",\"ms\":1.5}", "bad_arguments", "ms must be an integer"},
      {"time.parse", "{\"time\":\"morgen\"}", "invalid_time",
       "\"morgen\" is not an ISO time: expected a date as YYYY-MM-DD"},
      {"mail.serializeAttachment", "{}", "bad_arguments",
       "mail.serializeAttachment takes bytes: use callBytes"},
  };
  for (const auto& r : rows) {
    const json out = json::parse(engineRegistry().call(r.name, r.args));
    // Whole objects are compared, so an extra key beside code and message fails the row too.
    EXPECT_EQ(out, json({{"error", {{"code", r.code}, {"message", r.message}}}}))
        << r.name << " " << r.args;
  }
}

TEST(Bridge, RefusesNestingDeeperThanAnyRecord) {
  // Echoing deep input back (linked mailboxes return whole accounts) would exhaust the stack.
  const auto accountsAt = [](int depth) {
    // Three levels are already open where x begins: the outer object, the accounts array and the
    // account object. Hence depth - 3 brackets: depth 256 puts 253 arrays inside x.
    return R"({"accounts":[{"id":"a","email":"","displayName":"","color":"","x":)" +
           std::string(depth - 3, '[') + std::string(depth - 3, ']') + "}]}";
  };
  EXPECT_EQ(json::parse(engineRegistry().call("mail.linkedMailboxes", accountsAt(256))).size(), 1u);
  EXPECT_EQ(
      json::parse(engineRegistry().call("mail.linkedMailboxes", accountsAt(100'000))),
      json::parse(
          R"({"error":{"code":"bad_json","message":"the arguments are nested deeper than 256"}})"));
  // Brackets inside strings do not count.
  const std::string inString = R"({"label":")" + std::string(1000, '[') + R"(\"{","path":"x"})";
  // The label also holds an escaped quote followed by a brace. A depth count that took that quote
  // for the end of the string would lose track of what is text and what is structure. The plain
  // answer false shows that the call reached the function.
  EXPECT_EQ(json::parse(engineRegistry().call("mail.labelUnder", inString)), false);
}

TEST(Bridge, AnswersValues) {
  struct Row {
    const char* name;
    const char* args;
    json result;
  };
  // Some values are worked out: time.format cuts the fraction of a millisecond off instead of
  // rounding, so ...123.9 gives .123; 10:30 at +01:00 is 09:30 UTC, which is 1797327000000; a bare
  // date becomes midnight UTC. An id without a connection part gives null in its own place, so the
  // answer stays as long as the input. Without random, ids.make ends after the milliseconds.
  const std::vector<Row> rows = {
      {"mail.connectionIds", R"({"ids":["outlook:c-9:x","thr-001"]})",
       json::array({"c-9", nullptr})},
      {"mail.labelMarkers", R"({"labelSets":[]})", json::array()},
      {"time.format", R"({"ms":1797327000123.9})", "2026-12-15T09:30:00.123Z"},
      {"time.parse", R"({"time":"2026-12-15T10:30:00+01:00"})", 1797327000000},
      {"time.canonical", R"({"time":"2026-12-15"})", "2026-12-15T00:00:00.000Z"},
      {"ids.make", R"({"prefix":"acc","ms":1797327000000,"random":"k3x9"})",
       "acc-1797327000000-k3x9"},
      {"ids.make", R"({"prefix":"rem","ms":1797327000000})", "rem-1797327000000"},
      {"mail.accountShortLabel",
       R"({"account":{"id":"a","email":"jij@Voorbeeld.NL","displayName":"","color":""}})",
       "voorbeeld.nl"},
      {"mail.acceptsSubfolderRestriction", R"({"folder":"inbox"})", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(json::parse(engineRegistry().call(r.name, r.args)), r.result) << r.name << r.args;
  }
  // Capitals are refused rather than lowered: "AB" is an error although "ab" would be valid
  // base-36.
  const json ids =
      json::parse(engineRegistry().call("ids.make", R"({"prefix":"acc","ms":1,"random":"AB"})"));
  EXPECT_EQ(ids["error"]["message"], "random must hold base-36 characters (0-9, a-z) only");
}

TEST(Bridge, BytesCalls) {
  struct Row {
    // A std::string carries its own length, so the row with a zero byte in the middle keeps all
    // three bytes. That row is built with an explicit length, because a plain literal would stop
    // at the zero.
    std::string bytes;
    const char* args;
    json result;
  };
  // RFC 4648 vectors, and the inline fields only for inline attachments.
  const std::vector<Row> rows = {
      {"",
       R"({"filename":"a","mimeType":"text/plain"})",
       {{"filename", "a"}, {"mimeType", "text/plain"}, {"contentBase64", ""}}},
      {"f",
       R"({"filename":"a"})",
       {{"filename", "a"}, {"mimeType", ""}, {"contentBase64", "Zg=="}}},
      {"fo",
       R"({"filename":"a","contentId":"c1"})",
       {{"filename", "a"}, {"mimeType", ""}, {"contentBase64", "Zm8="}}},
      {"foobar",
       R"({"filename":"logo.png","mimeType":"image/png","isInline":true,"contentId":"c1"})",
       {{"filename", "logo.png"},
        {"mimeType", "image/png"},
        {"contentBase64", "Zm9vYmFy"},
        {"isInline", true},
        {"contentId", "c1"}}},
      {std::string("\xFF\x00\xFE", 3),
       R"({"filename":"b","isInline":true})",
       {{"filename", "b"}, {"mimeType", ""}, {"contentBase64", "/wD+"}, {"isInline", true}}},
  };
  for (const auto& r : rows) {
    // This is a view into the row's string, which outlives the call; nothing is copied here.
    const auto* data = reinterpret_cast<const std::uint8_t*>(r.bytes.data());
    // The third row has a contentId but no isInline, and its answer drops the contentId. The last
    // row is inline without a contentId, and no empty one is made up. Its bytes FF 00 FE split
    // into the six-bit values 63, 48, 3 and 62, giving "/wD+", so both non-alphanumeric characters
    // of the base64 alphabet occur.
    EXPECT_EQ(json::parse(engineRegistry().callBytes("mail.serializeAttachment",
                                                     Bytes(data, r.bytes.size()), r.args)),
              r.result)
        << r.args;
  }
  // On an answer without an error the lookup yields null, so the comparisons below fail with a
  // readable message.
  const auto err = [](const char* name, const char* args) {
    return json::parse(engineRegistry().callBytes(name, {}, args))["error"];
  };
  EXPECT_EQ(err("mail.serializeAttachment", "{"),
            json({{"code", "bad_json"}, {"message", "the arguments are not valid JSON"}}));
  EXPECT_EQ(err("mail.serializeAttachment", "{}")["message"],
            "filename is missing: expected a string");
  // The arguments also lack time, but the refusal is about the bytes: as with call above, the kind
  // of call is judged first.
  EXPECT_EQ(err("time.parse", "{}")["message"], "time.parse takes no bytes: use call");
  EXPECT_EQ(err("nope", "{}")["code"], "unknown_function");
}

TEST(Bridge, CatchesWhatAFunctionThrowsAndRefusesDuplicates) {
  Registry r;
  // Throwing and returning an Error are kept apart: whatever is thrown becomes the code "internal"
  // with the exception's text, while a returned Error passes with its own code and message.
  r.add("boom", {}, [](const Json&) -> Result<Json> { throw std::runtime_error("kapot"); });
  // The arguments are "{}", so at("x") finds no key and throws. Only the code is compared below,
  // since the text comes from the JSON library.
  r.add("deep", {}, [](const Json& args) -> Result<Json> { return Json(args.at("x").at(3)); });
  r.add("fail", {}, [](const Json&) -> Result<Json> { return Error{"own_code", "own message"}; });
  EXPECT_EQ(json::parse(r.call("boom", "{}")),
            json::parse(R"({"error":{"code":"internal","message":"kapot"}})"));
  EXPECT_EQ(json::parse(r.call("deep", "{}"))["error"]["code"], "internal");
  EXPECT_EQ(json::parse(r.call("fail", "{}")),
            json::parse(R"({"error":{"code":"own_code","message":"own message"}})"));
  EXPECT_THROW(r.add("boom", {}, [](const Json&) -> Result<Json> { return Json(); }),
               std::logic_error);
  // Both kinds of function share one set of names: "fail" was added as a plain function and so
  // cannot be added again as one that takes bytes.
  EXPECT_THROW(r.addBytes("fail", {}, [](Bytes, const Json&) -> Result<Json> { return Json(); }),
               std::logic_error);
}

TEST(Bridge, CInterfaceOwnsItsAnswers) {
  // Each answer belongs to the caller and must go to tarvel_free before out is assigned again, or
  // it leaks. The answer is JSON text, so a string arrives with its quotes.
  char* out = tarvel_call("ids.make", R"({"prefix":"a","ms":1})");
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, R"("a-1")");
  tarvel_free(out);
  // A null pointer for the arguments is accepted, unlike the JSON text "null", which the table
  // above shows being refused.
  out = tarvel_call("engine.functions", nullptr);
  EXPECT_TRUE(json::parse(out).contains("functions"));
  tarvel_free(out);
  // A null name gives an ordinary error answer, which has to be freed like any other.
  out = tarvel_call(nullptr, "{}");
  EXPECT_EQ(json::parse(out)["error"]["code"], "unknown_function");
  tarvel_free(out);
  // There is no closing zero here; the length passed along is what bounds the bytes.
  const std::uint8_t bytes[] = {'h', 'i'};
  out = tarvel_call_bytes("mail.serializeAttachment", bytes, 2, R"({"filename":"x"})");
  EXPECT_EQ(json::parse(out)["contentBase64"], "aGk=");
  tarvel_free(out);
  // Null with length 0 stands for an empty attachment and gives empty base64, not an error.
  out = tarvel_call_bytes("mail.serializeAttachment", nullptr, 0, R"({"filename":"x"})");
  EXPECT_EQ(json::parse(out)["contentBase64"], "");
  tarvel_free(out);
}

TEST(Bridge, EveryFunctionSurvivesHostileArguments) {
  // No registered function may crash on arguments of the wrong shape.
  const std::vector<const char*> hostile = {
      "{}", R"({"messages":[{}],"accounts":[1],"thread":{},"labels":"x","id":null})",
      R"({"messages":{"0":1},"accounts":{},"account":[],"view":[],"time":{},"ms":1e300})",
      R"({"prefix":"","ms":-5,"random":"-","label":"","path":"","folder":null})"};
  for (const auto& name : engineRegistry().names()) {
    for (const char* args : hostile) {
      // Parsing is a check in itself: json::parse throws on an answer that is not valid JSON,
      // which fails the test.
      const json out = json::parse(engineRegistry().call(name, args));
      if (out.is_object() && out.contains("error")) {
        // Refusals are fine here. Only "internal" counts as a failure, since that code means the
        // function threw or gave an answer outside its declaration.
        EXPECT_NE(out["error"]["code"], "internal") << name << " " << args << " " << out.dump();
      }
    }
  }
}

TEST(Bridge, AnswersAreCheckedAgainstTheirDeclaration) {
  Registry r;
  // The list is an array of objects with an integer n; note may be left out, as both answers below
  // do.
  const Shape result = object({{"list", array(object({{"n", integer()}}))}, opt("note", string())});
  r.add("liar", {"", object(), result}, [](const Json& args) -> Result<Json> {
    // The second entry echoes n and falls back to the text "x". The first entry is correct in both
    // calls, so the error has to name index 1, not just the list.
    return Json{{"list", {{{"n", 1}}, {{"n", args.value("n", Json("x"))}}}}};
  });
  EXPECT_EQ(json::parse(r.call("liar", R"({"n":2})"))["list"][1]["n"], 2);
  EXPECT_EQ(json::parse(r.call("liar", "{}"))["error"],
            json({{"code", "internal"},
                  {"message",
                   "liar answered against its declaration: answer.list[1].n must be an "
                   "integer"}}));
}

TEST(Bridge, DeclarationsDescribeEveryFunction) {
  const json d = engineRegistry().describe();
  std::vector<std::string> described;
  for (const auto& [name, f] : d["functions"].items()) {
    described.push_back(name);
    EXPECT_FALSE(f["summary"].get<std::string>().empty()) << name;
    EXPECT_TRUE(f["args"]["kind"] == "object" || f["args"]["kind"] == "ref") << name;
  }
  // nlohmann's object iterates in key order, so this demands the same set of names and also that
  // names() returns them sorted.
  EXPECT_EQ(described, engineRegistry().names());
  // A named record is described once and referred to by its name.
  EXPECT_EQ(d["types"]["Account"]["fields"][0],
            json({{"name", "id"}, {"shape", {{"kind", "string"}}}}));
  EXPECT_EQ(d["functions"]["accounts.active"]["result"],
            json({{"kind", "ref"}, {"name", "Account"}, {"nullable", true}}));
  EXPECT_EQ(d["constants"]["engineVersion"]["value"], TARVEL_VERSION);

  // Both describe calls write into this one object, and that is how the clash shows: "Twice" is
  // first recorded as a string and then offered as an integer. With a fresh object for each call
  // there would be nothing to conflict with.
  json types = json::object();
  (void)object({{"a", string().named("Twice")}}).describe(types);
  EXPECT_THROW((void)object({{"a", integer().named("Twice")}}).describe(types), std::logic_error);
}

}  // namespace
}  // namespace tarvel::bridge
