/*
 * Checks which queries the query cache picks for storing and when a stored record may be used
 * again, both through calls to the engine registry with JSON arguments. Selection answers with
 * positions in the list it was given, not with the queries themselves. The restore check answers
 * with a plain true or false, also for records that are damaged or absent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::cache {
namespace {

using nlohmann::json;

json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

json query(json key, const char* status = "success") { return {{"key", key}, {"status", status}}; }

TEST(QueryCache, SelectsSuccessfulQueriesOfPersistedKindsInOrderUpTo500) {
  // Position 1 failed and 3 is pending; 2 has a kind that is not kept; 5 has an empty key and 6 a
  // number where the kind belongs. That leaves 0, 4 and 7, and excluding "ai" takes away 4 as
  // well.
  json queries = json::array({
      query({"threads", "inbox", "acc-1"}),
      query({"threads", "inbox", "acc-2"}, "error"),
      query({"calendar", "week"}),
      query({"thread", "t1"}, "pending"),
      query({"ai", "summary", "t1"}),
      query(json::array()),
      query({42, "x"}),
      query({"day-brief-narrative"}),
  });
  EXPECT_EQ(call("queryCache.select", {{"queries", queries}})["indexes"], json::array({0, 4, 7}));
  EXPECT_EQ(call("queryCache.select", {{"queries", queries}, {"excludeKinds", {"ai"}}})["indexes"],
            json::array({0, 7}));

  // The failed query in front shifts the result: the 500 picked are positions 1 to 500, which
  // shows that the limit counts picked queries, not inspected ones.
  json many = json::array({query({"thread", "t0"}, "error")});
  for (int i = 0; i < 700; ++i) many.push_back(query({"threads", "inbox", i}));
  const json picked = call("queryCache.select", {{"queries", many}})["indexes"];
  ASSERT_EQ(picked.size(), 500u);
  EXPECT_EQ(picked.front(), 1);
  EXPECT_EQ(picked.back(), 500);

  const json bad = call("queryCache.select", {{"queries", json::array({{{"status", "success"}}})}});
  EXPECT_EQ(bad["error"]["message"], "queries[0].key is missing: expected an array");
}

TEST(QueryCache, RestoresOnlyACurrentRecentRecord) {
  const double now = 1765790000000;
  const double day = 24.0 * 3600 * 1000;
  struct Case {
    const char* name;
    json record;
    bool restorable;
  };
  // The age limit is inclusive: exactly 14 days still restores. Version 3 is refused even when
  // fresh, and a ts holding the right number as text does not count as a time.
  std::vector<Case> cases = {
      {"a day old", {{"ts", now - day}, {"version", 4}, {"entries", json::array()}}, true},
      {"exactly 14 days",
       {{"ts", now - 14 * day}, {"version", 4}, {"entries", json::array()}},
       true},
      {"15 days", {{"ts", now - 15 * day}, {"version", 4}, {"entries", json::array()}}, false},
      {"version 3", {{"ts", now}, {"version", 3}, {"entries", json::array()}}, false},
      {"ts as text", {{"ts", "1765790000000"}, {"version", 4}, {"entries", json::array()}}, false},
      {"no entries", {{"ts", now}, {"version", 4}}, false},
      {"entries not a list", {{"ts", now}, {"version", 4}, {"entries", json::object()}}, false},
      {"nothing stored", nullptr, false},
      {"a list", json::array({4}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("queryCache.restorable", {{"record", c.record}, {"now", now}}), c.restorable)
        << c.name;
  }
  // Ties the published constant to the limit tested above: 14 days are 1,209,600,000 ms. JSON
  // numbers compare by value, so integer against double is fine.
  EXPECT_EQ(bridge::engineRegistry().constant("queryCache")["maxAgeMs"], 14 * day);
}

}  // namespace
}  // namespace tarvel::cache
