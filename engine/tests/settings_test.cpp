/*
 * Checks how stored settings are loaded, migrated, edited and reset, and which display values are
 * derived from them. Nearly all cases go through the bridge registry as a command name with JSON
 * text, and the parsed reply is compared with an expected value. Expected records are built from
 * the engine's defaults plus the differences that matter, so a changed default moves both sides
 * along. Editing commands receive the current values as arguments and return the new ones, so the
 * tests share no state and can run in any order.
 */
#include "tarvel/settings/settings.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::settings {
namespace {

using nlohmann::json;

// Sends the arguments as text and parses the reply, the same route a caller outside the engine
// takes. A refused command comes back as an object with an error code, which the tests read as
// ["error"]["code"]. A reply that is not valid JSON throws and fails the test.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Builds a full record that differs from the defaults in the given fields. A merge patch goes into
// objects key by key, so {"calendar": {"viewMode": "day"}} leaves the other calendar fields alone.
// Arrays are replaced as a whole, and a null would remove the key instead of storing null.
json withChanges(const json& changes) {
  json record = defaults();
  record.merge_patch(changes);
  return record;
}

struct LoadCase {
  const char* name;
  // The stored envelope: a version number next to the state that holds the sections.
  json stored;
  json expected;
  // Whether the caller is told to store the record again. The cases below version 17 expect true,
  // those at 17 expect false, even when fields had to be filled in.
  bool rewrite;
};

TEST(Settings, LoadsOldAndPartialRecordsAsTheCurrentRecord) {
  const json fourCategories =
      json::array({{{"id", "cat-werk"}, {"name", "Werk"}, {"color", "#000000"}},
                   {{"id", "cat-x"}, {"name", "Sport"}, {"color", "#00ff00"}}});
  // The single signature of v1 and v4 becomes the first entry of a list under the id sig-default,
  // and the old field stays. The hours 8 and 18 from v1 are not among the expected changes, so the
  // default hours must come out; 6 and 20 from v4 and 7 and 19 from v16 are kept. At version 17
  // repair goes field by field: theme 3 falls back to its default while the valid accentColor
  // beside it stays. Unknown keys such as extra are kept.
  std::vector<LoadCase> cases = {
      {"v1",
       {{"version", 1},
        {"state",
         {{"account",
           {{"displayName", "Anna"},
            {"email", "anna@voorbeeld.nl"},
            {"signature", "Groet,\nAnna"}}},
          {"calendar",
           {{"viewMode", "day"}, {"dayStartHour", 8}, {"dayEndHour", 18}, {"workdays", {1, 2, 3}}}},
          {"categories", fourCategories},
          {"ai", {{"autoSummarize", false}}},
          {"privacy", {{"zeroDayRetention", false}}},
          {"reminders", {{"defaultCondition", "always"}, {"followUpDays", 5}}},
          {"locale", "en"}}}},
       withChanges(
           {{"account",
             {{"displayName", "Anna"},
              {"email", "anna@voorbeeld.nl"},
              {"signature", "Groet,\nAnna"},
              {"signatures",
               json::array(
                   {{{"id", "sig-default"}, {"name", "Standaard"}, {"body", "Groet,\nAnna"}}})},
              {"defaultSignatureIdByMailbox", json::object()}}},
            {"calendar", {{"viewMode", "day"}, {"workdays", {1, 2, 3}}}},
            {"categories",
             json::array({fourCategories[0],
                          fourCategories[1],
                          {{"id", "cat-todo"}, {"name", "Te doen"}, {"color", "#f97316"}}})},
            {"ai", {{"autoSummarize", false}}},
            {"privacy", {{"zeroDayRetention", false}}},
            {"reminders", {{"defaultCondition", "always"}, {"followUpDays", 5}}},
            {"locale", "en"}}),
       true},
      {"v4 with the single signature and without the later sections",
       {{"version", 4},
        {"state",
         {{"account", {{"displayName", "Piet"}, {"signature", "Met groet,\nPiet"}}},
          {"privacy", {{"cacheSummariesDays", 30}}},
          {"categories",
           json::array({{{"id", "cat-werk"}, {"name", "Werk"}, {"color", "#14b8a6"}}})},
          {"calendar", {{"dayStartHour", 6}, {"dayEndHour", 20}}}}}},
       withChanges({{"account",
                     {{"displayName", "Piet"},
                      {"signature", "Met groet,\nPiet"},
                      {"signatures", json::array({{{"id", "sig-default"},
                                                   {"name", "Standaard"},
                                                   {"body", "Met groet,\nPiet"}}})},
                      {"defaultSignatureIdByMailbox", json::object()}}},
                    {"privacy", {{"cacheSummariesDays", 30}}},
                    {"categories",
                     json::array({{{"id", "cat-werk"}, {"name", "Werk"}, {"color", "#14b8a6"}}})},
                    {"calendar", {{"dayStartHour", 6}, {"dayEndHour", 20}}}}),
       true},
      {"v6 integrations gain the fields added later, the webhook stays",
       {{"version", 6},
        {"state",
         {{"integrations",
           {{"slackEnabled", true},
            {"slackWebhookUrl", "https://hooks.example/x"},
            {"taskProvider", "todoist"}}}}}},
       withChanges({{"integrations",
                     {{"slackEnabled", true},
                      {"slackWebhookUrl", "https://hooks.example/x"},
                      {"taskProvider", "todoist"}}}}),
       true},
      {"v16 keeps stored hours and gains the mailbox scope",
       {{"version", 16},
        {"state",
         {{"reminders", {{"waitingWarnDays", 4}, {"waitingUrgentDays", 9}}},
          {"calendar", {{"dayStartHour", 7}, {"dayEndHour", 19}}}}}},
       withChanges({{"reminders", {{"waitingWarnDays", 4}, {"waitingUrgentDays", 9}}},
                    {"calendar", {{"dayStartHour", 7}, {"dayEndHour", 19}}}}),
       true},
      {"current record with sections lacking fields",
       {{"version", 17},
        {"state",
         {{"appearance", {{"theme", "dark"}}},
          {"calendar", {{"dayStartHour", 7}}},
          {"appearanceExtra", 1}}}},
       withChanges({{"appearance", {{"theme", "dark"}}},
                    {"calendar", {{"dayStartHour", 7}}},
                    {"appearanceExtra", 1}}),
       false},
      {"a section that is no object",
       {{"version", 17}, {"state", {{"appearance", "dark"}}}},
       defaults(),
       false},
      {"fields of another kind than their default fall back to it",
       {{"version", 17},
        {"state",
         {{"appearance",
           {{"theme", 3},
            {"density", json::array({"compact"})},
            {"accentColor", "#000000"},
            {"sidebarCollapsed", "ja"},
            {"extra", 1}}},
          {"compose", {{"undoSendMs", 3000.0}, {"smartCompose", nullptr}}},
          {"locale", 5}}}},
       withChanges({{"appearance", {{"accentColor", "#000000"}, {"extra", 1}}},
                    {"compose", {{"undoSendMs", 3000.0}}}}),
       false},
      {"no state", {{"version", 3}}, defaults(), true},
  };
  for (const auto& c : cases) {
    // The record travels as a string inside the arguments, so it is encoded twice, as text read
    // from storage would be.
    json loaded = call("settings.load", {{"text", c.stored.dump()}});
    // Fatal, because without a record the comparisons below would say nothing.
    ASSERT_FALSE(loaded.contains("error")) << c.name << loaded.dump();
    // The message lists the patch steps from the expected to the loaded record, which is easier to
    // read than two full records. Numbers compare by value, so 3000 and 3000.0 count as equal
    // here.
    EXPECT_EQ(loaded["settings"], c.expected) << c.name << "\n"
                                              << json::diff(c.expected, loaded["settings"]).dump();
    EXPECT_EQ(loaded["rewrite"], c.rewrite) << c.name;
  }
}

TEST(Settings, UnreadableStoredTextGivesTheDefaults) {
  // In order: text that breaks off, three valid JSON values that are no object, a state that is an
  // array, and a version that is a string. Each gives the whole default record, and the rewrite
  // flag asks for the bad text to be replaced.
  for (const char* text : {"{\"state\":", "[]", "null", "\"text\"", "{\"state\":[1],\"version\":2}",
                           "{\"state\":{},\"version\":\"17\"}"}) {
    json loaded = call("settings.load", {{"text", text}});
    EXPECT_EQ(loaded["settings"], defaults()) << text;
    EXPECT_EQ(loaded["rewrite"], true) << text;
  }
  // No text at all differs from bad text: the defaults are used, but there is nothing stored that
  // needs replacing.
  json nothing = call("settings.load", json::object());
  EXPECT_EQ(nothing["settings"], defaults());
  EXPECT_EQ(nothing["rewrite"], false);
}

TEST(Settings, MigrationLeavesAbsentSectionsAbsentUnlessAStepAddsThem) {
  // Migration takes the envelope and returns the bare state. Unlike loading, it does not fill in
  // defaults, so the result shows just what the steps themselves add.
  json v16 =
      call("settings.migrate", {{"version", 16}, {"state", {{"reminders", json::object()}}}});
  // The empty reminders section gains the one field that this step adds, and no other section
  // appears.
  EXPECT_EQ(v16, json({{"reminders", {{"mailboxScope", "merged"}}}}));

  // From version 4 an empty state gains three whole sections. Account and calendar stay absent,
  // because their steps change a section that exists and do not create one.
  json v4 = call("settings.migrate", {{"version", 4}, {"state", json::object()}});
  EXPECT_EQ(v4, json({{"notifications", defaults()["notifications"]},
                      {"integrations", defaults()["integrations"]},
                      {"audio", defaults()["audio"]}}));

  // A record that already has signatures keeps them and its default.
  json account = {{"signatures", json::array()}, {"defaultSignatureId", "x"}};
  // The list counts as present even when empty, so no sig-default entry is made, and the default
  // id "x" stays although no signature has it.
  json kept = call("settings.migrate", {{"version", 4}, {"state", {{"account", account}}}});
  // The map per mailbox is the one addition expected in this account.
  account["defaultSignatureIdByMailbox"] = json::object();
  EXPECT_EQ(kept["account"], account);
}

TEST(Settings, CredentialsLeaveTheRecord) {
  // Two values that must leave the record and one ordinary field of the same section that must
  // stay.
  json record = withChanges({{"integrations",
                              {{"slackWebhookUrl", "https://hooks.example/x"},
                               {"crmApiKey", "geheim"},
                               {"linearTeamId", "team-1"}}}});
  json split = call("settings.splitCredentials", {{"settings", record}});
  // The moved fields return to their default values instead of disappearing, so the record keeps
  // its full shape.
  EXPECT_EQ(split["settings"], withChanges({{"integrations", {{"linearTeamId", "team-1"}}}}));
  // The credentials object holds just the two values that were filled in, under the same names.
  EXPECT_EQ(split["credentials"],
            json({{"slackWebhookUrl", "https://hooks.example/x"}, {"crmApiKey", "geheim"}}));
}

TEST(Settings, HourRangesStayOrdered) {
  struct Case {
    json args;
    json expected;
  };
  // Start is kept within 0 to 23 and end within 1 to 24, with at least one hour between them. The
  // side being set wins and pushes the other: start 18 against end 18 moves the end to 19, and end
  // 9 against start 9 moves the start to 8. Without a set key the pair is only repaired, and then
  // the end gives way: 12 and 8 become 12 and 13.
  std::vector<Case> cases = {
      {{{"start", 9}, {"end", 18}, {"set", "start"}, {"value", 10}}, {{"start", 10}, {"end", 18}}},
      {{{"start", 9}, {"end", 18}, {"set", "start"}, {"value", 18}}, {{"start", 18}, {"end", 19}}},
      {{{"start", 9}, {"end", 18}, {"set", "start"}, {"value", 30}}, {{"start", 23}, {"end", 24}}},
      {{{"start", 9}, {"end", 18}, {"set", "start"}, {"value", -3}}, {{"start", 0}, {"end", 18}}},
      {{{"start", 9}, {"end", 18}, {"set", "end"}, {"value", 9}}, {{"start", 8}, {"end", 9}}},
      {{{"start", 9}, {"end", 18}, {"set", "end"}, {"value", 0}}, {{"start", 0}, {"end", 1}}},
      {{{"start", 9}, {"end", 18}, {"set", "end"}, {"value", 99}}, {{"start", 9}, {"end", 24}}},
      {{{"start", 12}, {"end", 8}}, {{"start", 12}, {"end", 13}}},
      {{{"start", 9}, {"end", 18}}, {{"start", 9}, {"end", 18}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("settings.hourRange", c.args), c.expected) << c.args.dump();
  }
  // A side other than start or end is refused as a bad argument instead of being ignored.
  EXPECT_EQ(
      call("settings.hourRange", {{"start", 1}, {"end", 2}, {"set", "middle"}})["error"]["code"],
      "bad_arguments");
}

TEST(Settings, WarnAndUrgentDaysMoveTogether) {
  struct Case {
    int warn, urgent;
    // Null means that no field is being changed and the stored pair is only put in order.
    const char* set;
    int value;
    int expectWarn, expectUrgent;
  };
  // The value being set wins and pulls the other along: warn 8 lifts urgent from 7 to 8, and
  // urgent 2 lowers warn from 3 to 2. Equal values are allowed. Without a change, 5 and 4 become 5
  // and 5, but 1 and 1 become 1 and 2, so urgent is raised to at least 2.
  std::vector<Case> cases = {
      {3, 7, "warn", 8, 8, 8},     {3, 7, "warn", 5, 5, 7},  {3, 7, "urgent", 2, 2, 2},
      {3, 7, "urgent", 10, 3, 10}, {5, 4, nullptr, 0, 5, 5}, {1, 1, nullptr, 0, 1, 2},
  };
  for (const auto& c : cases) {
    json args = {{"reminders",
                  {{"waitingWarnDays", c.warn},
                   {"waitingUrgentDays", c.urgent},
                   {"mailboxScope", "conn-1"}}}};
    // Leaves both keys out for the repair rows, since a missing set is what selects that
    // behaviour.
    if (c.set != nullptr) {
      args["set"] = c.set;
      args["value"] = c.value;
    }
    json out = call("settings.waitingDays", args);
    // The whole section comes back, so the mailbox scope has to pass through untouched.
    EXPECT_EQ(out, json({{"waitingWarnDays", c.expectWarn},
                         {"waitingUrgentDays", c.expectUrgent},
                         {"mailboxScope", "conn-1"}}))
        << args.dump();
  }
}

TEST(Settings, NumbersAreRoundedAndClamped) {
  // Rounds to whole seconds with halves going up, so 4499 gives 4000 and 4500 gives 5000, and
  // keeps the result between 0 and 30000.
  for (auto [ms, expected] : std::vector<std::pair<double, int>>{
           {4499, 4000}, {4500, 5000}, {-200, 0}, {31000, 30000}, {0, 0}, {12345.6, 12000}}) {
    EXPECT_EQ(call("settings.undoSendMs", {{"ms", ms}}), expected) << ms;
  }
  json privacy = defaults()["privacy"];
  // Values are read the way JavaScript's Number() reads them, then rounded and held between 0 and
  // 365. Spaces around "42" do not matter, "1e2" is 100, "0x10" is 16, true is 1, and null, an
  // empty string and an empty array are 0. What is no number under those rules gives 0 as well,
  // including "-0x10" and "inf", which some C++ parsers would accept.
  for (auto [value, expected] : std::vector<std::pair<json, int>>{{400, 365},
                                                                  {"veel", 0},
                                                                  {"  42 ", 42},
                                                                  {"", 0},
                                                                  {nullptr, 0},
                                                                  {-5, 0},
                                                                  {89.5, 90},
                                                                  {"1e2", 100},
                                                                  {true, 1},
                                                                  {json::array(), 0},
                                                                  {"0x10", 16},
                                                                  {"-0x10", 0},
                                                                  {"inf", 0}}) {
    // The patch names one field; the other privacy fields must come back as they were sent.
    json out = call("settings.setPrivacy",
                    {{"privacy", privacy}, {"patch", {{"cacheSummariesDays", value}}}});
    EXPECT_EQ(out["cacheSummariesDays"], expected) << value.dump();
    EXPECT_EQ(out["zeroDayRetention"], true);
  }
}

TEST(Settings, WorkdaysToggleAndStaySorted) {
  // An absent day is added and the list is sorted, even though the input was not.
  EXPECT_EQ(call("settings.toggleWorkday", {{"workdays", {5, 1, 3}}, {"day", 0}}),
            json({0, 1, 3, 5}));
  // A day that is present is removed by the same call.
  EXPECT_EQ(call("settings.toggleWorkday", {{"workdays", {1, 2, 3}}, {"day", 2}}), json({1, 3}));
  // Day 0 is valid above, while 7 is refused with its own error code, so Sunday cannot be entered
  // under a second number.
  EXPECT_EQ(call("settings.toggleWorkday", {{"workdays", {1}}, {"day", 7}})["error"]["code"],
            "invalid_day");
}

TEST(Settings, CategoryOperations) {
  const json cats = defaults()["categories"];
  // The clock and the random part are passed in by the caller, which makes the new id predictable:
  // cat-, then the time, then the random part. A name of spaces alone gets the standard name.
  json added = call("settings.addCategory", {{"categories", cats},
                                             {"name", "   "},
                                             {"color", "#123456"},
                                             {"now", 1765792800000},
                                             {"random", "a9z0"}});
  json expectedNew = {
      {"id", "cat-1765792800000-a9z0"}, {"name", "Nieuwe categorie"}, {"color", "#123456"}};
  EXPECT_EQ(added["category"], expectedNew);
  // Seven defaults plus the new one, which has to be at the end.
  EXPECT_EQ(added["categories"].size(), 8u);
  EXPECT_EQ(added["categories"].back(), expectedNew);
  // A real name is kept, without the spaces around it.
  EXPECT_EQ(call("settings.addCategory", {{"categories", cats},
                                          {"name", " Sport "},
                                          {"color", "#123456"},
                                          {"now", 1},
                                          {"random", "a9z0"}})["category"]["name"],
            "Sport");
  EXPECT_EQ(
      call("settings.addCategory",
           {{"categories", cats}, {"name", "x"}, {"now", 1}, {"random", "AB"}})["error"]["code"],
      "bad_arguments");

  json updated =
      call("settings.updateCategory",
           {{"categories", cats}, {"id", "cat-focus"}, {"patch", {{"name", "Diep werk"}}}});
  // The patch changes the name alone. The id, the color and the place in the list stay.
  EXPECT_EQ(updated[5], json({{"id", "cat-focus"}, {"name", "Diep werk"}, {"color", "#a78bfa"}}));
  EXPECT_EQ(call("settings.removeCategory", {{"categories", cats}, {"id", "cat-werk"}}).size(), 6u);

  // The result follows the order of the ids. The unknown id is skipped, the repeated one counts
  // once, and categories that are not named drop out, so a caller must pass the full list of ids
  // to keep them all.
  json reordered =
      call("settings.reorderCategories",
           {{"categories", cats}, {"ids", {"cat-todo", "nope", "cat-werk", "cat-todo"}}});
  EXPECT_EQ(reordered, json({cats[6], cats[0]}));
}

TEST(Settings, ResetsASectionOrEverything) {
  // Changes in three places, so that a reset which touches more than its own section shows up.
  json changed = withChanges(
      {{"privacy", {{"cacheSummariesDays", 5}}}, {"audio", {{"send", false}}}, {"locale", "en"}});
  json reset = call("settings.resetSection", {{"settings", changed}, {"section", "privacy"}});
  EXPECT_EQ(reset, withChanges({{"audio", {{"send", false}}}, {"locale", "en"}}));
  // The locale is a single value and not a section, so it cannot be reset this way.
  EXPECT_EQ(call("settings.resetSection",
                 {{"settings", changed}, {"section", "locale"}})["error"]["code"],
            "bad_arguments");
  // The constant given to callers must equal the defaults that loading uses, or a fresh start
  // would differ from a load without stored text.
  EXPECT_EQ(bridge::engineRegistry().constant("settingsDefaults"), defaults());
}

TEST(Settings, AppearanceResolvesThemeDensityAndAccent) {
  auto appearance = [](json a, json prefersLight) {
    json args = {{"appearance", a}};
    // A null leaves the key out of the call, which stands for a system preference that is not
    // known.
    if (!prefersLight.is_null()) args["systemPrefersLight"] = prefersLight;
    return call("settings.appearance", args);
  };
  EXPECT_EQ(appearance({{"theme", "system"}}, true)["theme"], "light");
  EXPECT_EQ(appearance({{"theme", "system"}}, false)["theme"], "dark");
  // Without a known preference the system theme ends up dark.
  EXPECT_EQ(appearance({{"theme", "system"}}, nullptr)["theme"], "dark");
  // A theme chosen by the user goes before the system preference.
  EXPECT_EQ(appearance({{"theme", "light"}}, false)["theme"], "light");
  EXPECT_EQ(appearance({{"density", "compact"}}, true)["density"], "compact");
  // An unknown density gives null and no error; a malformed accent does the same.
  EXPECT_EQ(appearance({{"density", "tiny"}}, true)["density"], nullptr);
  // Seven digits, and in the next check six digits without the number sign: both fall outside the
  // accepted form.
  EXPECT_EQ(appearance({{"accentColor", "#14b8a60"}}, true)["accent"], nullptr);
  EXPECT_EQ(appearance({{"accentColor", "14b8a6"}}, true)["accent"], nullptr);

  // Spaces around the color are removed, but its capitals are kept in the accent token.
  json tokens = appearance({{"accentColor", " #14B8A6 "}}, true)["accent"];
  // #14B8A6 is 20, 184, 166. The hover shade fits a factor of 0.88 (17.6, 161.9 and 146.1 round to
  // 18, 162 and 146, or #12a292) and the deep shade a factor of 0.65 (13, 120 and 108, or
  // #0d786c). The other three keep the color and vary its opacity.
  EXPECT_EQ(tokens, json({{"accent", "#14B8A6"},
                          {"accent-hover", "#12a292"},
                          {"accent-deep", "#0d786c"},
                          {"accent-soft", "rgba(20, 184, 166, 0.18)"},
                          {"accent-faint", "rgba(20, 184, 166, 0.06)"},
                          {"accent-glow", "rgba(20, 184, 166, 0.3)"}}));

  const json& swatches = bridge::engineRegistry().constant("accentSwatches");
  // The size and the last entry together catch a swatch that was added, dropped or moved at the
  // end.
  EXPECT_EQ(swatches.size(), 18u);
  EXPECT_EQ(swatches[17], json({{"color", "#1f2937"}, {"name", "Antraciet"}}));
}

}  // namespace
}  // namespace tarvel::settings
