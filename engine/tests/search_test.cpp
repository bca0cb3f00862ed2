/*
 * Covers search from the query text to the hits: parsing, matching one thread, snippets and
 * highlights, translating Dutch phrases, the filter builder, and the index. Each request goes
 * through the engine registry as JSON. The matcher tests state what a query means, and the index
 * test then compares the index with that matcher over a generated set of threads. The index keeps
 * its contents between calls, so the tests that use it clear it first. Times are built from a
 * fixed clock that is also passed as "now", so relative ages do not depend on the day the tests
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::search {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'327'000'000;  // 2026-12-15T08:30:00Z
constexpr std::int64_t kDay = 86'400'000;

// Turns the registry's answer checking on before each call, and reports an error answer as a test
// failure with the request's name. It still returns that answer, so the test runs on. The object
// check comes first because many answers are lists or plain strings.
json call(const char* name, const json& args) {
  bridge::Registry::checkAnswers(true);
  json out = json::parse(bridge::engineRegistry().call(name, args.dump()));
  EXPECT_FALSE(out.is_object() && out.contains("error")) << name << ": " << out.dump();
  return out;
}

// Uses the engine's own formatter, so times in the test data have the form the engine itself
// writes.
std::string iso(std::int64_t ms) {
  return json::parse(bridge::engineRegistry().call("time.format", json{{"ms", ms}}.dump()))
      .get<std::string>();
}

TEST(SearchQuery, ParsesTokensPhrasesAndNegation) {
  struct Row {
    const char* query;
    json summary;  // text, from, to, label, hasAttachment, isRaw
  };
  // Builds the complete expected answer, so a field that is missing or added in the parser's
  // summary fails the comparison.
  auto sum = [](const char* text, json from, json to, json label, bool has, bool raw) {
    return json{{"text", text}, {"from", from}, {"to", to}, {"label", label},
                {"hasAttachment", has}, {"isRaw", raw}};
  };
  const json none = json::array();
  // Values and words come out in lower case. isRaw is true when the query uses no operator at all,
  // which includes a blank query. "has:foto" shows the difference: the key is known, so the query
  // is not raw, but its value sets nothing and does not return as text either.
  const std::vector<Row> rows = {
      {"from:jan label:Werk offerte", sum("offerte", {"jan"}, none, {"werk"}, false, false)},
      {"FROM:\"Jan de Vries\" factuur", sum("factuur", {"jan de vries"}, none, none, false, false)},
      {"to:piet@acme.nl has:attachment", sum("", none, {"piet@acme.nl"}, none, true, false)},
      {"has:foto", sum("", none, none, none, false, false)},
      // Unknown keys, a key without a value and an open quote stay words.
      {"foo:bar Baz", sum("foo:bar baz", none, none, none, false, true)},
      {"from: jan", sum("from: jan", none, none, none, false, true)},
      {"\"open quote", sum("\"open quote", none, none, none, false, true)},
      {"\"Plan  B\" later", sum("plan b later", none, none, none, false, true)},
      // Left-out parts are no part of the summary.
      {"offerte -acme NOT from:jan -has:attachment", sum("offerte", none, none, none, false, false)},
      {"  ", sum("", none, none, none, false, true)},
  };
  for (const auto& r : rows) {
    json parsed = call("search.parse", {{"query", r.query}});
    // The groups are removed here because the summary rows do not describe them; they are compared
    // separately below.
    parsed.erase("groups");
    EXPECT_EQ(parsed, r.summary) << r.query;
  }
  // OR starts a new group, while AND keeps a condition in the current one. So "NOT from:jan"
  // stands alone and the other two share a group, where "-x" becomes a negated text condition.
  const json groups =
      call("search.parse", {{"query", "NOT from:jan OR subject:\"q3 plan\" AND -x"}})["groups"];
  EXPECT_EQ(groups, json::parse(R"([[{"field":"from","value":"jan","not":true}],
      [{"field":"subject","value":"q3 plan","not":false},{"field":"text","value":"x","not":true}]])"));
  // Terms are what snippets and highlights look for: lower case, without duplicates, with phrases
  // split into words. The single letter "a" is skipped, and so is the excluded "spam".
  EXPECT_EQ(call("search.terms", {{"query", "Offerte offerte a ACME -spam \"q3 plan\""}}),
            json({"offerte", "acme", "q3", "plan"}));
}

// A thread from Jan about a quote, with its latest message (unread, labelled, to the user).
json thread(json extra = json::object()) {
  // The last entry of mailIds is the id latest() uses, and that is what ties the two records
  // together. Fields in extra replace whole top-level values, so passing a new subject keeps
  // everything else.
  json t = {{"id", "t1"},
            {"accountId", "acc-1"},
            {"subject", "Offerte Q3 dakrenovatie PRIVÉ"},
            {"mailIds", {"m0", "m1"}},
            {"participants",
             {{{"email", "jan@acme.nl"}, {"name", "Jan de Vries"}}, {{"email", "ik@tarvel.nl"}}}},
            {"hasAttachments", true},
            {"lastActiveAt", iso(kNow - 3 * kDay)},
            {"latestStatus", "read"},
            {"latestSnippet", "Beste, in de bijlage"}};
  t.update(extra);
  return t;
}
json latest() {
  // The status differs on purpose from the thread's latestStatus, so is:unread gives another
  // answer with this message than without it. "Groet" occurs in the body only, which the index
  // test relies on.
  return {{"id", "m1"},
          {"to", {{{"email", "ik@tarvel.nl"}, {"name", "Ik"}}}},
          {"labels", {"klanten/acme", "vip"}},
          {"bodyText", "Beste, in de bijlage de offerte voor het dak. Groet, Jan"},
          {"status", "unread"}};
}

TEST(SearchMatch, ThreadWithItsLatestMessage) {
  struct Row {
    const char* query;
    bool withLatest;
    bool expected;
  };
  // The thread was last active three days ago, so it lies inside 7d for after and age and outside
  // it for before. Conditions on data that is not loaded differ: an unknown recipient lets
  // "to:piet" through, while an unloaded body does not match "bijlage". A phrase needs its words
  // in that order, and loose words may be found in different fields.
  const std::vector<Row> rows = {
      {"from:jan", true, true},
      {"from:piet", true, false},
      {"-from:jan", true, false},
      {"NOT from:piet", true, true},
      {"to:ik@tarvel", true, true},
      {"to:piet", true, false},
      {"to:piet", false, true},  // unknown without the latest message
      {"label:klanten", true, true},
      {"label:klant", true, false},  // under a path, not a prefix of a word
      {"-label:vip", true, false},
      {"has:attachment", true, true},
      {"-has:attachment", true, false},
      {"offerte dak", true, true},
      {"\"offerte voor het dak\"", true, true},
      {"\"dak offerte\"", true, false},
      {"offerte -dak", true, false},
      {"offerte NOT piet", true, true},
      {"bijlage", false, false},  // the body counts only once loaded
      {"privé DAKRENOVATIE", true, true},
      {"is:unread", true, true},  // the latest message's status over the thread's
      {"is:unread", false, false},
      {"subject:offerte", true, true},
      {"subject:bijlage", true, false},
      {"body:bijlage", true, true},
      {"after:7d", true, true},
      {"before:7d", true, false},
      {"age:<7d", true, true},
      {"age:>30d", true, false},
      {"after:2026-12-01", true, true},
      {"before:bogus", true, true},  // a bound it cannot read holds
      {"from:piet OR subject:offerte", true, true},
      {"from:piet OR subject:piet", true, false},
      {"foo:bar", true, false},
      {"ai:newsletter", true, false},
      {"ai:person", true, true},
  };
  for (const auto& r : rows) {
    json item = {{"thread", thread()}};
    // The key is left out when the message is not loaded; that absence is the case the false rows
    // test.
    if (r.withLatest) item["latest"] = latest();
    const json out = call("search.matches", {{"query", r.query}, {"now", kNow}, {"items", {item}}});
    EXPECT_EQ(out, json({r.expected})) << r.query << (r.withLatest ? " (latest)" : "");
  }
}

TEST(SearchMatch, SnippetsAndHighlights) {
  const std::string before(40, 'a'), after(70, 'b');
  json body = latest();
  // Puts 40 letters and four whitespace characters before the word, so the text is long enough to
  // be cut on both sides.
  body["bodyText"] = before + "\n\n  Sleutelwoord " + after;
  const json items = {{{"thread", thread()}, {"latest", latest()}},
                      {{"thread", thread()}, {"latest", body}}};
  // In the first item the word is also in the body, but the subject is searched first and is
  // returned whole.
  EXPECT_EQ(call("search.snippets", {{"terms", {"offerte"}}, {"items", items}}),
            json::parse(R"([{"snippet":"Offerte Q3 dakrenovatie PRIVÉ","source":"subject"},
                            {"snippet":"Offerte Q3 dakrenovatie PRIVÉ","source":"subject"}])"));
  // Participants are joined into one line. The second has no name, which leaves two spaces before
  // its address.
  EXPECT_EQ(call("search.snippets", {{"terms", {"vries"}}, {"items", {items[0]}}})[0],
            json({{"snippet", "Jan de Vries <jan@acme.nl>,  <ik@tarvel.nl>"}, {"source", "from"}}));
  // 30 characters before the term, 50 after it, whitespace collapsed, cut marks on both ends.
  const std::string expected =
      "…" + std::string(26, 'a') + " Sleutelwoord " + std::string(44, 'b') + "…";
  // The first term matches nothing, so the second is tried. Context is counted before whitespace
  // collapses: the 30 characters in front are 26 letters plus four whitespace characters, and the
  // 50 behind "sleutel" are "woord", a space and 44 letters.
  EXPECT_EQ(call("search.snippets", {{"terms", {"zzz", "sleutel"}}, {"items", {items[1]}}})[0],
            json({{"snippet", expected}, {"source", "body"}}));
  // An item without a match gives null instead of being left out, so the answers stay in line with
  // the items.
  EXPECT_EQ(call("search.snippets", {{"terms", {"zzz"}}, {"items", items}}), json({nullptr, nullptr}));
  EXPECT_EQ(call("search.snippets", {{"terms", json::array()}, {"items", {items[0]}}}), json({nullptr}));

  // Ranges are start and end in UTF-16 units, with the end excluded. The emoji takes two units, so
  // "Privé" starts at 3 and not at 2. Overlapping matches are merged: in "offer" the terms "off"
  // at 9 to 12 and "ffer" at 10 to 14 become one range from 9 to 14.
  EXPECT_EQ(call("search.highlight",
                 {{"texts", {"Offerte voor OFFERTE", "😀 Privé offer", "geen"}},
                  {"terms", {"offerte", "PRIVÉ", "off", "ffer"}}}),
            json::parse("[[[0,7],[13,20]], [[3,8],[9,14]], []]"));
}

TEST(SearchTranslate, DutchPhrasesInRuleOrder) {
  struct Row {
    const char* text;
    const char* query;
    bool found;
  };
  // Recognised phrases become operators in the order of the rules, not of the text, and the words
  // left over follow. "van vorige week" has to be read as a period before "van" is read as a
  // sender, or it would become from:vorige. Without "van" the same words stay plain text, as the
  // first row shows. "vanavond" merely starts with "van" and must stay whole; with no phrase
  // found, the text is only tidied of extra spaces.
  const std::vector<Row> rows = {
      {"mails van jan zonder bijlage vorige week", "from:jan -has:attachment mails vorige week", true},
      {"mails van deze week met bijlage", "after:7d has:attachment mails", true},
      {"aan Piet van vorige week", "after:14d before:7d to:piet", true},
      {"van Jan.Smit@Acme-Bouw.nl", "from:jan.smit@acme-bouw.nl", true},
      {"offerte in label Klanten/Acme ONGELEZEN", "label:klanten/acme is:unread offerte", true},
      {"gelabeld werk belangrijk", "label:werk is:important", true},
      {"vanavond   gewoon  zoeken", "vanavond gewoon zoeken", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("search.translate", {{"text", r.text}}), json({{"query", r.query}, {"found", r.found}}))
        << r.text;
  }
}

TEST(SearchBuilder, FilterQueryAndRecentSearches) {
  // The blank middle condition is skipped together with its operator. Only a value with a space is
  // put in quotes, so that it parses as one phrase again.
  const json conditions = {{{"field", "from"}, {"value", "jan@acme.nl"}, {"not", true}},
                           {{"field", "body"}, {"value", "  "}, {"not", false}},
                           {{"field", "subject"}, {"value", "q3 plan"}, {"not", false}}};
  EXPECT_EQ(call("search.filterQuery", {{"conditions", conditions}, {"operator", "OR"}}),
            "NOT from:jan@acme.nl OR subject:\"q3 plan\"");
  EXPECT_EQ(call("search.filterQuery", {{"conditions", conditions}, {"operator", "AND"}}),
            "NOT from:jan@acme.nl AND subject:\"q3 plan\"");
  // With nothing but blank conditions the query is an empty string, without a stray operator.
  EXPECT_EQ(call("search.filterQuery", {{"conditions", {conditions[1]}}, {"operator", "AND"}}), "");

  // Stored data may have any shape: something other than a list gives an empty list, and numbers
  // and blanks inside a list are skipped.
  EXPECT_EQ(call("search.recentLoad", {{"stored", {{"a", 1}}}}), json::array());
  EXPECT_EQ(call("search.recentLoad", {{"stored", {"jan", 3, " ", "offerte"}}}), json({"jan", "offerte"}));
  json ten = json::array();
  for (int i = 0; i < 12; ++i) ten.push_back("q" + std::to_string(i));
  EXPECT_EQ(call("search.recentLoad", {{"stored", ten}}).size(), 10U);
  // The text is trimmed first, and a single character is not worth remembering, so the list stays
  // as it was.
  EXPECT_EQ(call("search.recentAdd", {{"recent", {"a1", "b2"}}, {"text", " x "}}), json({"a1", "b2"}));
  // A search that is already in the list moves to the front instead of appearing twice.
  EXPECT_EQ(call("search.recentAdd", {{"recent", {"a1", "b2"}}, {"text", " b2 "}}), json({"b2", "a1"}));
  EXPECT_EQ(call("search.recentAdd", {{"recent", ten}, {"text", "nieuw"}}).size(), 10U);

  // Deep search and backfill are decided separately: the text trims to one character, which rules
  // out the first but not the second.
  const json panel = call("search.panel", {{"text", " x "},
                                           {"refine", {{"personal", true}}},
                                           {"provider", "outlook"},
                                           {"connectionId", "c1"}});
  EXPECT_EQ(panel["deepSearch"], false);  // one character asks nothing
  EXPECT_EQ(panel["backfill"], true);
  EXPECT_EQ(panel["emptyHint"], "cache");  // "personal" alone is not strict
  EXPECT_EQ(panel["refineReset"], true);
}

// Threads with varied senders, words, labels, states and ages, each with its latest message.
json corpus(int n) {
  // The properties repeat with different periods, such as 8 for subject words, 5 for accounts and
  // 3 for attachments, so they meet in many combinations. Threads get older by a quarter of a day
  // per step, which makes t0 the newest. Other checks in the index test count on these periods.
  const std::vector<std::string> names = {"Jan de Vries", "Piet Smit", "Anna Bakker", "Éva Kovács"};
  const std::vector<std::string> words = {"offerte", "factuur", "vergadering", "dakrenovatie",
                                          "nieuwsbrief", "privé", "planning", "q3-cijfers"};
  json threads = json::array(), messages = json::array();
  for (int i = 0; i < n; ++i) {
    const std::string id = "t" + std::to_string(i), mid = "m" + std::to_string(i);
    const auto& name = names[i % names.size()];
    threads.push_back({{"id", id},
                       {"accountId", i % 5 == 0 ? "acc-2" : "acc-1"},
                       {"subject", words[i % words.size()] + " " + std::to_string(i)},
                       {"mailIds", {mid}},
                       {"participants", {{{"email", "user" + std::to_string(i % 4) + "@acme.nl"},
                                          {"name", name}}}},
                       {"hasAttachments", i % 3 == 0},
                       {"lastActiveAt", iso(kNow - i * kDay / 4)},
                       {"latestStatus", i % 2 == 0 ? "unread" : "read"}});
    // Leaves 57 of 400 threads without their message, so the index also has to agree with the
    // matcher where recipient and body are unknown.
    if (i % 7 == 6) continue;  // some latest messages not loaded
    // The body word is chosen by i * 3 and the subject word by i, so for many threads they differ
    // and a hit can come from the body alone.
    messages.push_back({{"id", mid},
                        {"to", {{{"email", "team" + std::to_string(i % 3) + "@tarvel.nl"}}}},
                        {"labels", i % 4 == 0 ? json({"newsletter"}) : json({"klanten/acme"})},
                        {"bodyText", "Hallo, over de " + words[(i * 3) % words.size()] + " van " +
                                         std::to_string(i * 7) + "."},
                        {"status", i % 2 == 0 ? "unread" : "read"}});
  }
  return {{"threads", threads}, {"messages", messages}};
}

std::vector<std::string> ids(const json& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h["id"]);
  return out;
}

TEST(SearchIndex, AnswersWhatTheMatcherSays) {
  const json data = corpus(400);
  // The index is shared by the tests in this process, so leftovers from another test would change
  // the counts below.
  call("search.indexClear", json::object());
  // Messages and threads in separate calls and out of order, as queries land.
  call("search.indexAdd", {{"threads", data["threads"]}});
  const json stats = call("search.indexAdd", {{"messages", data["messages"]}});
  EXPECT_EQ(stats["threads"], 400);
  // Pairs each thread with its message through mailIds, as the matcher needs them side by side.
  // Threads whose message was left out go in without "latest".
  std::map<std::string, json> latestOf;
  for (const auto& m : data["messages"]) latestOf[m["id"]] = m;
  json items = json::array();
  for (const auto& t : data["threads"]) {
    json item = {{"thread", t}};
    if (auto it = latestOf.find(t["mailIds"][0]); it != latestOf.end()) item["latest"] = it->second;
    items.push_back(item);
  }
  // The queries mix substrings, accents, phrases with a hyphen, exclusions and words that occur
  // nowhere. No expected hits are written down: this proves that index and matcher agree, while
  // the matcher tests above settle what is right.
  const std::vector<std::string> queries = {
      "offerte", "fer", "-offerte", "jan", "from:\"de vries\"", "from:eva", "from:éva",
      "\"de q3-cijfers van\"", "q3-cijfers", "has:attachment factuur", "is:unread -planning",
      "label:klanten NOT from:piet", "to:team1", "after:30d privé", "offerte OR factuur",
      "x@y", "NOT 2", "ai:newsletter", "7",
  };
  for (const auto& q : queries) {
    // The limit of 1000 lies above the 400 threads, so the hits are complete and can be compared
    // one by one.
    const json answer = call("search.indexQuery", {{"query", q}, {"now", kNow}, {"limit", 1000}});
    const json said = call("search.matches", {{"query", q}, {"now", kNow}, {"items", items}});
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (said[i].get<bool>()) expected.push_back(items[i]["thread"]["id"]);
    }
    auto got = ids(answer["hits"]);
    EXPECT_EQ(answer["total"], expected.size()) << q;
    // Hits come newest first and the expected ids in corpus order, so both are sorted before they
    // are compared.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << q;
  }
  // Newest first, cut at the limit, with a snippet; refine flags and accounts narrow it.
  const json page = call("search.indexQuery", {{"query", "offerte"}, {"now", kNow}, {"limit", 2}});
  // "offerte" is the subject word of each eighth thread, and those threads have it in the body as
  // well, so t0 and t8 are the two newest hits.
  EXPECT_EQ(ids(page["hits"]), std::vector<std::string>({"t0", "t8"}));
  EXPECT_EQ(page["hits"][0]["source"], "subject");
  const json narrowed = call("search.indexQuery", {{"query", "offerte"},
                                                   {"now", kNow},
                                                   {"refine", {{"attachment", true}, {"recent", true}}},
                                                   {"accountIds", {"acc-1"}}});
  for (const auto& id : ids(narrowed["hits"])) {
    const int i = std::stoi(id.substr(1));
    // Repeats the periods of the corpus: a multiple of 3 has an attachment and a multiple of 5
    // belongs to acc-2. Four steps make one day, so i / 4 is the age in whole days. Ids such as
    // t24 and t48 satisfy all of it.
    EXPECT_TRUE(i % 3 == 0 && i % 5 != 0 && i / 4 <= 30) << id;
  }
  // Without this the loop above would also pass on an empty answer.
  EXPECT_GT(narrowed["total"].get<int>(), 0);
}

TEST(SearchIndex, FollowsChangesById) {
  call("search.indexClear", json::object());
  auto found = [](const char* q) {
    return ids(call("search.indexQuery", {{"query", q}, {"now", kNow}})["hits"]);
  };
  const std::vector<std::string> t1 = {"t1"}, nothing;
  // The thread goes in before its message, so at this point it can be found by its subject but not
  // by words of the body.
  call("search.indexAdd", {{"threads", {thread()}}});
  EXPECT_EQ(found("offerte"), t1);
  EXPECT_EQ(found("groet"), nothing);  // the body arrives with the message
  call("search.indexAdd", {{"messages", {latest()}}});
  EXPECT_EQ(found("groet"), t1);
  // Adding a thread with a known id replaces it: words of the old subject must stop matching,
  // while the message indexed earlier stays attached.
  call("search.indexAdd", {{"threads", {thread({{"subject", "Nieuw onderwerp"}})}}});
  EXPECT_EQ(found("offerte"), t1);  // still in the body
  EXPECT_EQ(found("dakrenovatie"), nothing);
  // Removing the message takes its body out of the index but leaves the thread, which the rounds
  // below go on to replace.
  call("search.indexRemove", {{"messageIds", {"m1"}}});
  EXPECT_EQ(found("groet"), nothing);
  // Many replacements make the index compact itself; the answer stays the same.
  for (int i = 0; i < 3000; ++i) call("search.indexAdd", {{"threads", {thread({{"subject", "ronde " + std::to_string(i)}})}}});
  // The last round wrote "ronde 2999". The following check expects t1 once, so none of the earlier
  // versions may show up as a hit of its own.
  EXPECT_EQ(found("2999"), t1);
  EXPECT_EQ(found("ronde"), t1);
  EXPECT_EQ(call("search.indexStats", json::object()).is_null(), false);
  call("search.indexRemove", {{"threadIds", {"t1"}}});
  EXPECT_EQ(found("ronde"), nothing);
}

}  // namespace
}  // namespace tarvel::search
