/*
 * Pins down how label paths are cleaned, kept in a list, coloured, built from categories and
 * carried over from older saved state. The tests pass the labels or state along in each request
 * and check the reply, so none of them leans on an earlier one. Lists of paths are expected
 * without doubles and in code-point order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::labels {
namespace {

using nlohmann::json;

json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Blanks turn into hyphens before symbols go, so the emoji leaves the hyphens of both its sides
// behind: reis--2027. Slashes are cut from the ends after the symbols, or "!/werk" would keep one.
// Text with nothing left gives null.
TEST(Labels, NormaliseOneWayForEveryPath) {
  struct Row {
    const char* text;
    json path;
  };
  const std::vector<Row> rows = {
      {" Werk / Klant ", "werk-/-klant"},
      {"///", nullptr},
      {"  ", nullptr},
      {"/Projecten/2027/", "projecten/2027"},
      {"Privé", "privé"},  // letters outside ASCII stay
      {"ΕΛΛΗΝΙΚΑ  Ψ", "ελληνικα-ψ"},
      {"Klant\u00a0\u00a0A", "klant-a"},    // any blank run is one hyphen
      {"Reis ✈️ 2027!", "reis--2027"},  // symbols and emoji go
      {"!/werk", "werk"},                   // no slash left at the ends
      {"a_b-c", "a_b-c"},
  };
  json texts = json::array();
  for (const auto& r : rows) texts.push_back(r.text);
  const json out = call("labels.normalize", {{"texts", texts}});
  ASSERT_TRUE(out.is_array()) << out.dump();
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(out[i], rows[i].path) << rows[i].text;
}

TEST(Labels, ListRules) {
  json added = call("labels.add", {{"labels", {"zorg", "bank"}}, {"text", " Werk / Klant "}});
  EXPECT_EQ(added, json({{"labels", {"bank", "werk-/-klant", "zorg"}}, {"added", true}}));
  // Compared after cleaning, so BANK is the bank already there.
  EXPECT_EQ(call("labels.add", {{"labels", {"bank"}}, {"text", "BANK"}})["added"], false);
  EXPECT_EQ(call("labels.add", {{"labels", json::array()}, {"text", "//"}})["added"], false);

  // Removing a takes what lies below it at a slash, a/b and a/b/c, but not ab, which only starts
  // with the same letter.
  EXPECT_EQ(call("labels.remove", {{"labels", {"a", "a/b", "a/b/c", "ab", "b/a"}}, {"path", "a"}}),
            json({"ab", "b/a"}));

  // The new list is sorted and freed of doubles before it is compared: b, a, b becomes a, b, which
  // is no change.
  EXPECT_EQ(call("labels.replace", {{"labels", {"a", "b"}}, {"next", {"b", "a", "b"}}}),
            json({{"labels", {"a", "b"}}, {"changed", false}}));
  EXPECT_EQ(call("labels.replace", {{"labels", {"a"}}, {"next", {"é", "z"}}}),
            json({{"labels", {"z", "é"}}, {"changed", true}}));  // code-point order

  EXPECT_EQ(call("labels.colors", {{"paths", {"vip/partners", "klanten/acme", "privé", "bank"}},
                                   {"customColors", {{"bank", "#000000"}}}}),
            json({"#ffb454", "#8a8e98", "#ec4899", "#000000"}));
}

TEST(Labels, PathsFromCategories) {
  // Walking up from 3 must stop on coming back to 3, which gives kring/rondje; from 4 it gives
  // rondje/kring. Category 6 yields the provider path bound to conn-a instead of its own name.
  // Removing kring takes kring/rondje along but not rondje/kring, since the match is on the start
  // of a path.
  const json categories = {
      {{"id", "1"}, {"name", "Werk"}},
      {{"id", "2"}, {"name", "Klant"}, {"parentId", "1"}},
      {{"id", "3"}, {"name", "Rondje"}, {"parentId", "4"}},  // 3 and 4 point at each other
      {{"id", "4"}, {"name", "Kring"}, {"parentId", "3"}},
      {{"id", "5"}, {"name", ""}},
      {{"id", "6"},
       {"name", "Facturen"},
       {"bindings",
        {{{"providerPath", "Facturen/2026"}, {"accountId", "conn-a"}},
         {{"providerPath", "Invoices"}, {"accountId", "conn-b"}},
         {{"accountId", "conn-a"}}}}},
      {{"id", "7"}, {"name", "Oud"}},
  };
  EXPECT_EQ(call("labels.fromCategories", {{"categories", categories}, {"connectionId", "conn-a"}}),
            json({"facturen/2026", "kring/rondje", "oud", "rondje/kring", "werk", "werk/klant"}));
  // Without an active connection bound categories give nothing; removed labels stay out.
  EXPECT_EQ(
      call("labels.fromCategories", {{"categories", categories}, {"removed", {"werk", "kring"}}}),
      json({"oud", "rondje/kring"}));
  EXPECT_EQ(call("labels.fromCategories", {{"categories", "oops"}}), json::array());
}

// Coming from version 1, certain labels such as team are dropped; in version 2 state the same
// label stays. Doubles, the number 7, a collapse flag that is no boolean and a colour that is not
// hex go too. Unusable state still gives all three keys, each empty, so a reader need not check
// for them.
TEST(Labels, MigrationToVersion2) {
  const json v1 = {
      {"labels", {"klanten/acme", "team", "investors", "werk", "juridisch/notaris", 7, "werk"}},
      {"collapsedNodes", {{"werk", true}, {"x", "yes"}}},
      {"customColors", {{"werk", "#12abEF"}, {"x", "red"}}}};
  EXPECT_EQ(call("labels.migrate", {{"state", v1}, {"version", 1}}),
            json({{"labels", {"werk"}},
                  {"collapsedNodes", {{"werk", true}}},
                  {"customColors", {{"werk", "#12abEF"}}}}));
  EXPECT_EQ(call("labels.migrate", {{"state", {{"labels", {"team"}}}}, {"version", 2}})["labels"],
            json({"team"}));
  EXPECT_EQ(call("labels.migrate", {{"state", "garbage"}, {"version", 2}}),
            json({{"labels", json::array()},
                  {"collapsedNodes", json::object()},
                  {"customColors", json::object()}}));
}

}  // namespace
}  // namespace tarvel::labels
