/*
 * Checks the decisions behind a first mailbox import: what one polling round shows, which import
 * can be followed again, which connection is meant and which calendar period is fetched. Each call
 * passes its data as JSON, the current time included where it matters, so no test waits or reads a
 * clock. A round takes a tracker and returns an updated one, which the caller hands to the next
 * round; that tracker is how growth and standstill are recognised.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::import {
namespace {

using nlohmann::json;

// A refusal comes back as a value with an "error" key, so tests compare it like any other answer.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

constexpr std::int64_t kStart = 1'797'325'200'000;  // 2026-12-15T09:00:00.000Z
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;

// A null lastProgressAt means that no growth has been seen yet; the time without progress is then
// measured from startedAt.
json tracker(std::int64_t lastDone = 0, json lastProgressAt = nullptr) {
  return {{"startedAt", kStart}, {"lastDone", lastDone}, {"lastProgressAt", lastProgressAt}};
}

// Takes JSON values and not integers, so rows can also pass null, strings, floats and negative
// numbers.
json counts(json done, json total) {
  return {{"initialSyncMessagesDone", done}, {"initialSyncMessagesTotal", total}};
}

// Plays one round at a given time after the start. The tracker is passed in and the new one is
// part of the reply, so nothing is remembered between calls.
json round(const json& tracker, const json& connection, std::int64_t elapsed,
           const char* provider = "gmail") {
  json args = {{"tracker", tracker}, {"provider", provider}, {"now", kStart + elapsed}};
  // A null connection is left out of the arguments, which stands for a connection that is not in
  // the list.
  if (!connection.is_null()) args["connection"] = connection;
  return call("import.round", args);
}

TEST(ImportRound, PhaseProgressAndStatsOfOneRound) {
  struct Row {
    const char* name;
    json tracker;
    json connection;
    std::int64_t elapsed;
    const char* provider;
    const char* phase;
    int progress;
    json stats;  // null: no stats line
    bool finished;
  };
  // While fetching, progress is 10 plus the share of 60 that is done, rounded half up and kept at
  // 70 or below: 300 of 800 gives 22.5, so 23, so 33. A pause needs more than four minutes without
  // growth and a known total; in the row with growth after one minute it therefore starts at five
  // minutes and one millisecond. A done count that is not a number is read as 0, and a negative
  // total as unknown. Elapsed time is cut to whole seconds, so 7999 ms reads 7s.
  const std::vector<Row> rows = {
      {"completed wins over counts", tracker(), {{"initialSyncCompletedAt", "2026-12-15T09:00:06Z"},
                                                 {"initialSyncMessagesTotal", 800}},
       3 * kSecond, "gmail", "Mailbox bijgewerkt", 70, nullptr, true},
      {"an empty completion time is no completion", tracker(),
       {{"initialSyncCompletedAt", ""}, {"initialSyncMessagesTotal", nullptr}}, 0, "outlook",
       "Mailbox voorbereiden — Outlook wordt afgetast (0s)…", 10, nullptr, false},
      {"not listed: scanning", tracker(), nullptr, 7999, "gmail",
       "Mailbox voorbereiden — Gmail wordt afgetast (7s)…", 10, nullptr, false},
      {"total 0 is done at once", tracker(), counts(0, 0), 0, "gmail", "Mailbox bijgewerkt", 70,
       nullptr, true},
      {"fetching, progress rounded half up", tracker(), counts(1, 8), 3 * kSecond, "gmail",
       "Berichten ophalen — 1 van 8 (3s)…", 18, "1 van 8 berichten", false},  // 7.5 -> 8
      {"a count above the total stays at 70", tracker(900, kStart), counts(900, 800),
       6 * kSecond, "gmail", "Berichten ophalen — 900 van 800 (6s)…", 70,
       "900 van 800 berichten", false},
      {"whole floats count as numbers", tracker(), counts(100.0, 400.0), 3 * kSecond, "gmail",
       "Berichten ophalen — 100 van 400 (3s)…", 25, "100 van 400 berichten", false},
      {"no count is 0 done, unknown total", tracker(), counts("12", -5), 0, "gmail",
       "Mailbox voorbereiden — Gmail wordt afgetast (0s)…", 10, nullptr, false},
      {"quiet exactly 4 minutes is not yet paused", tracker(300), counts(300, 800), 4 * kMinute,
       "gmail", "Berichten ophalen — 300 van 800 (240s)…", 33, "300 van 800 berichten", false},
      {"quiet since the start for longer: paused", tracker(300), counts(300, 800),
       4 * kMinute + 1, "gmail",
       "Synchronisatie gepauzeerd — 300 van 800 geladen. Rest komt later binnen.", 70,
       "300 van 800 berichten", true},
      {"quiet since the last growth: paused", tracker(300, kStart + kMinute), counts(300, 800),
       5 * kMinute + 1, "gmail",
       "Synchronisatie gepauzeerd — 300 van 800 geladen. Rest komt later binnen.", 70,
       "300 van 800 berichten", true},
      {"growth in this round is progress", tracker(300), counts(301, 800), 10 * kMinute,
       "gmail", "Berichten ophalen — 301 van 800 (600s)…", 33, "301 van 800 berichten", false},
      {"an unknown total never pauses", tracker(), counts(0, nullptr), 29 * kMinute, "outlook",
       "Mailbox voorbereiden — Outlook wordt afgetast (1740s)…", 10, nullptr, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const json out = round(row.tracker, row.connection, row.elapsed, row.provider);
    EXPECT_EQ(out["phase"], row.phase);
    EXPECT_EQ(out["progress"], row.progress);
    // Turns absent stats into null, so a row can state that no line is expected.
    EXPECT_EQ(out.contains("stats") ? out["stats"] : json(nullptr), row.stats);
    EXPECT_EQ(out["finished"], row.finished);
  }
}

TEST(ImportRound, TrackerRemembersTheLastGrowth) {
  // Growth moves the mark to this round; no growth keeps it; a completed round leaves it as is.
  json t = round(tracker(), counts(100, 400), 3 * kSecond)["tracker"];
  EXPECT_EQ(t, tracker(100, kStart + 3 * kSecond));
  t = round(t, counts(100, 400), 6 * kSecond)["tracker"];
  EXPECT_EQ(t, tracker(100, kStart + 3 * kSecond));
  // A round without the connection sets lastDone back to 0 but keeps the time of the last growth.
  // The field thus holds the count of the latest round and not the highest one seen.
  t = round(t, nullptr, 9 * kSecond)["tracker"];
  EXPECT_EQ(t, tracker(0, kStart + 3 * kSecond));
  // Completion ends the round before the counts are looked at, so the tracker comes back
  // unchanged.
  EXPECT_EQ(round(t, {{"initialSyncCompletedAt", "x"}}, 12 * kSecond)["tracker"], t);

  // A tracker without lastProgressAt reads as one that never saw growth.
  EXPECT_EQ(round({{"startedAt", kStart}, {"lastDone", 0}}, counts(0, 10), 0)["tracker"],
            tracker());
}

TEST(ImportRound, NamesTheFieldItCannotUse) {
  // Missing, of the wrong type and outside the allowed values each have their own wording, and a
  // nested field is named with its path, as in tracker.lastDone. The messages are compared in
  // full, so changing one in the engine means changing it here.
  const std::vector<std::pair<json, std::string>> rows = {
      {{{"provider", "gmail"}, {"now", kStart}}, "tracker is missing: expected an object"},
      {{{"tracker", tracker()}, {"provider", "imap"}, {"now", kStart}},
       R"(provider must be "gmail" or "outlook")"},
      {{{"tracker", tracker()}, {"provider", "gmail"}, {"now", "later"}},
       "now must be an integer"},
      {{{"tracker", {{"startedAt", kStart}}}, {"provider", "gmail"}, {"now", kStart}},
       "tracker.lastDone is missing: expected an integer"},
      {{{"tracker", tracker()}, {"provider", "gmail"}, {"now", kStart}, {"connection", 3}},
       "connection must be an object"},
  };
  for (const auto& [args, message] : rows) {
    const json out = call("import.round", args);
    EXPECT_EQ(out["error"]["code"], "bad_arguments") << args;
    EXPECT_EQ(out["error"]["message"], message) << args;
  }
}

TEST(ImportProgress, FindsTheFirstImportToFollowAgain) {
  // 2026-12-15T12:00:00Z
  const std::int64_t now = 1797336000000;
  struct Case {
    const char* what;
    json connection;
    bool resumable;
  };
  const json base = {{"id", "c1"}, {"provider", "gmail"}};
  // Copies the base connection and lets the extra keys add to it or replace its own, so each case
  // shows just what differs.
  auto with = [&](json extra) {
    json c = base;
    c.update(extra);
    return c;
  };
  // With now at 12:00 UTC the limit lies at 10:00, and exactly two hours still counts. 12:00 at
  // +01:00 is 11:00 UTC and falls inside it. A time without an offset is not accepted, although
  // 11:30 would be recent enough if read as UTC.
  const Case cases[] = {
      {"never synced", base, true},
      {"synced an hour ago", with({{"lastSyncedAt", "2026-12-15T11:00:00Z"}}), true},
      {"synced two hours ago to the millisecond",
       with({{"lastSyncedAt", "2026-12-15T10:00:00.000Z"}}), true},
      {"synced three hours ago", with({{"lastSyncedAt", "2026-12-15T09:00:00Z"}}), false},
      {"other offset, one hour ago", with({{"lastSyncedAt", "2026-12-15T12:00:00+01:00"}}), true},
      {"a time without offset is not read as local",
       with({{"lastSyncedAt", "2026-12-15T11:30:00"}}), false},
      {"completed", with({{"initialSyncCompletedAt", "2026-12-15T11:00:00Z"}}), false},
      {"empty completion counts as none", with({{"initialSyncCompletedAt", ""}}), true},
      {"everything imported",
       with({{"initialSyncMessagesDone", 40}, {"initialSyncMessagesTotal", 40}}), false},
      {"still counting",
       with({{"initialSyncMessagesDone", 40}, {"initialSyncMessagesTotal", nullptr}}), true},
      {"no id", json{{"provider", "gmail"}}, false},
      {"unknown provider", with({{"provider", "imap"}}), false},
  };
  for (const auto& c : cases) {
    const json answer = call("import.resumableConnection",
                             {{"connections", json::array({c.connection})}, {"now", now}});
    // The answer is an index into the list, so with a single connection it is either 0 or null.
    EXPECT_EQ(answer, c.resumable ? json(0) : json(nullptr)) << c.what;
  }
  // Only the first candidate counts: a completed one is skipped, an id-less candidate ends the
  // search.
  const json list =
      json::array({with({{"initialSyncCompletedAt", "x"}}), json{{"provider", "outlook"}}, base});
  // The last connection could be resumed, yet the entry without an id before it ends the search.
  EXPECT_EQ(call("import.resumableConnection", {{"connections", list}, {"now", now}}), nullptr);
  // Without that entry the answer is 1 and not 0: skipped connections still count in the index.
  EXPECT_EQ(call("import.resumableConnection",
                 {{"connections", json::array({list[0], base})}, {"now", now}}),
            1);
}

TEST(ImportProgress, PicksTheConnectionByIdOrFirstOfTheProvider) {
  // The leading null must be passed over without an error, and it still takes index 0, so the
  // first real connection is number 1.
  const json list = json::array({
      nullptr,
      {{"id", "o1"}, {"provider", "outlook"}},
      {{"id", "g1"}, {"provider", "gmail"}},
      {{"id", "g2"}, {"provider", "gmail"}},
  });
  auto pick = [&](const char* provider, json id) {
    json args = {{"connections", list}, {"provider", provider}};
    // A null id is left out of the arguments, which makes the provider decide.
    if (!id.is_null()) args["connectionId"] = id;
    return call("import.pickConnection", args);
  };
  EXPECT_EQ(pick("gmail", "g2"), 3);
  EXPECT_EQ(pick("gmail", "o1"), 1);  // the id decides, whatever the provider
  // An id that is not found gives null and does not fall back to the first connection of the
  // provider.
  EXPECT_EQ(pick("gmail", "gone"), nullptr);
  EXPECT_EQ(pick("gmail", nullptr), 2);
  EXPECT_EQ(pick("outlook", nullptr), 1);
  EXPECT_EQ(call("import.pickConnection", {{"connections", json::array()}, {"provider", "gmail"}}),
            nullptr);
}

TEST(ImportProgress, CalendarWindowSpansLocalDaysAcrossTheClockChange) {
  // 2026-12-15 13:45 in Amsterdam (winter time); 120 days ahead is summer time.
  const json window = call("import.calendarWindow", {{"now", 1'797'338'700'000}});
  // In local time the window runs from 1 December 00:00, 14 days back, to the last millisecond of
  // 14 April, 120 days ahead. The start is 23:00 UTC because winter time is one hour ahead, and
  // the end 21:59 UTC because summer time is two. Adding fixed spans of 24 hours would put the end
  // an hour off.
  EXPECT_EQ(window, json({{"start", "2026-11-30T23:00:00.000Z"},
                          {"end", "2027-04-14T21:59:59.999Z"}}));
  // Just after local midnight the local day, not the UTC day, counts.
  EXPECT_EQ(call("import.calendarWindow", {{"now", 1'797'289'200'000}})["start"],
            "2026-11-30T23:00:00.000Z");  // 2026-12-15T00:00 local = 2026-12-14T23:00Z
}

TEST(ImportProgress, FixedStepsAndCalendarAnswer) {
  const json& c = bridge::engineRegistry().constant("importRun");
  EXPECT_EQ(c["pollIntervalMs"], 3000);
  EXPECT_EQ(c["importLimitMs"], 30 * kMinute);
  EXPECT_EQ(c["stallLimitMs"], 4 * kMinute);
  // The fixed steps lie around the rounds: 8 before the scan, which shows 10, and 84 for the
  // calendar, after the 70 at which the mail rounds end.
  EXPECT_EQ(c["steps"]["sync"], json({{"phase", "Mail synchroniseren…"}, {"progress", 8}}));
  EXPECT_EQ(c["steps"]["failed"]["phase"],
            "Synchroniseren mislukt — gebruik “Sync nu” onder Integraties.");

  EXPECT_EQ(call("import.calendarDone", {{"body", json::array({1, 2, 3})}}),
            json({{"phase", "Agenda bijgewerkt"}, {"progress", 84}, {"stats", "3 agenda-items"}}));
  // Just a bare array is counted. An object that wraps its items gives 0, as does a missing body,
  // and neither is an error.
  EXPECT_EQ(call("import.calendarDone", {{"body", {{"items", json::array({1})}}}})["stats"],
            "0 agenda-items");
  EXPECT_EQ(call("import.calendarDone", json::object())["stats"], "0 agenda-items");
  EXPECT_EQ(bridge::engineRegistry().constant("providerLabels")["outlook"], "Outlook");
}

}  // namespace
}  // namespace tarvel::import
