/*
 * Checks the life of a reminder: its state changes, the merge with the server's list, loading and
 * storing, and what moving a thread does to it. Requests go by name through the engine registry as
 * JSON text, and the answers are parsed back, so the tests depend on field names and not on C++
 * types. Records come from one builder that fills in a complete reminder, and single tests
 * override just the fields they are about. Requests that depend on the clock are given a fixed
 * time, which makes the resulting timestamps comparable as text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::reminders {
namespace {

using nlohmann::json;

// A refused request comes back as an object with an "error" key, so a test that expects success
// has to look for that key before it reads other fields.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Must stay the same instant as kNowIso below: the number goes in as "now" and the text is what
// updatedAt and cancelledAt are compared with, down to the milliseconds and the Z.
constexpr std::int64_t kNow = 1'797'332'400'000;  // 2026-12-15T11:00:00.000Z
constexpr const char* kNowIso = "2026-12-15T11:00:00.000Z";

// The default record has no updatedAt, which matters in the hydration test, where a record without
// one is merged by other rules. Fields in extra replace the defaults at the top level.
json reminder(const std::string& id, const std::string& state, json extra = json::object()) {
  json r = {{"id", id},
            {"targetType", "thread"},
            {"targetId", "thr-1"},
            {"returnAt", "2026-12-16T08:00:00.000Z"},
            {"condition", "ifNoReply"},
            {"source", "auto"},
            {"createdAt", "2026-12-01T08:00:00.000Z"},
            {"cancelledAt", nullptr},
            {"cancelReason", nullptr},
            {"autoDraftId", nullptr},
            {"reminderText", nullptr},
            {"state", state}};
  r.update(extra);
  return r;
}

json transition(const json& r, const std::string& to, const char* reason = nullptr) {
  json args = {{"reminder", r}, {"to", to}, {"now", kNow}};
  // Without a reason the key is left out of the request altogether instead of being sent as null.
  if (reason != nullptr) args["reason"] = reason;
  return call("reminders.transition", args);
}

TEST(Reminders, EveryLegalTransition) {
  struct Row {
    const char* from;
    const char* to;
    const char* reason;
  };
  // Each cancelled state has its own reason. Restoring may go to pending or straight to returned,
  // and needs no reason.
  const std::vector<Row> rows = {
      {"pending", "returned", nullptr},
      {"pending", "cancelled-replied", "replied"},
      {"pending", "cancelled-user", "userRemoved"},
      {"pending", "cancelled-deleted", "mailDeleted"},
      {"returned", "cancelled-replied", "replied"},
      {"returned", "cancelled-user", "userRemoved"},
      {"returned", "cancelled-deleted", "mailDeleted"},
      {"cancelled-replied", "pending", nullptr},
      {"cancelled-user", "pending", nullptr},
      {"cancelled-deleted", "pending", nullptr},
      {"cancelled-replied", "returned", nullptr},
      {"cancelled-user", "returned", nullptr},
      {"cancelled-deleted", "returned", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
    json from = reminder("r", row.from);
    // A cancelled record must start with its cancellation fields filled, or the check that
    // restoring clears them would pass without proving it. "replied" is used for each cancelled
    // state, since only the clearing is looked at.
    if (std::string(row.from).starts_with("cancelled")) {
      from["cancelledAt"] = "2026-12-10T08:00:00.000Z";
      from["cancelReason"] = "replied";
    }
    json out = transition(from, row.to, row.reason);
    ASSERT_FALSE(out.contains("error")) << out.dump();
    EXPECT_EQ(out["state"], row.to);
    EXPECT_EQ(out["updatedAt"], kNowIso);
    if (std::string(row.to).starts_with("cancelled")) {
      EXPECT_EQ(out["cancelledAt"], kNowIso);
      EXPECT_EQ(out["cancelReason"], row.reason);
    } else if (std::string(row.from).starts_with("cancelled")) {
      // Restoring clears the cancellation.
      EXPECT_TRUE(out["cancelledAt"].is_null());
      EXPECT_TRUE(out["cancelReason"].is_null());
    } else {
      EXPECT_TRUE(out["cancelledAt"].is_null());
    }
  }
}

TEST(Reminders, RefusedTransitions) {
  struct Row {
    const char* from;
    const char* to;
    const char* reason;
    const char* message;
  };
  // Besides illegal moves, this covers reasons that do not fit: mailDeleted does not go with
  // cancelled-user, and a move to returned takes no reason. Both are reported with the same text
  // as an illegal move. One cancelled state cannot turn into another without being restored first.
  const std::vector<Row> rows = {
      {"returned", "pending", nullptr, "Illegal reminder transition: returned → pending"},
      {"pending", "cancelled-user", "mailDeleted",
       "Illegal reminder transition: pending → cancelled-user"},
      {"pending", "pending", nullptr, "Illegal reminder transition: pending → pending"},
      {"cancelled-user", "cancelled-deleted", "mailDeleted",
       "Illegal reminder transition: cancelled-user → cancelled-deleted"},
      {"pending", "returned", "replied", "Illegal reminder transition: pending → returned"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(transition(reminder("r", row.from), row.to, row.reason)["error"],
              json({{"code", "IllegalReminderTransition"}, {"message", row.message}}));
  }
}

TEST(Reminders, HydrationMergesByWhoChangedLast) {
  // Seeds are dropped from both sides. Without updatedAt, a local pending beats the server's
  // cancellation, while a local returned gives way to the server's pending. With updatedAt the
  // later instant wins: for older-local the server's 10:00+01:00 is 09:00 UTC on the 14th, still
  // after the local time on the 13th. Instants have to be compared, not the texts.
  const json local = {
      reminder("rem-seed-001", "pending"),
      reminder("pending-local", "pending"),
      reminder("returned-local", "returned"),
      reminder("newer-local", "pending", {{"updatedAt", "2026-12-14T10:00:00.000Z"}}),
      reminder("older-local", "pending", {{"updatedAt", "2026-12-13T10:00:00.000Z"}}),
      reminder("local-only", "pending"),
  };
  const json body = {
      {"reminders",
       {reminder("pending-local", "cancelled-user"),
        reminder("returned-local", "pending", {{"returnAt", "2026-12-20T08:00:00.000Z"}}),
        reminder("newer-local", "cancelled-user", {{"updatedAt", "2026-12-13T10:00:00.000Z"}}),
        reminder("older-local", "cancelled-user", {{"updatedAt", "2026-12-14T10:00:00+01:00"}}),
        reminder("server-only", "returned"),
        reminder("rem-seed-002", "pending"),
        {{"id", "broken"}},
        "not a reminder"}}};
  json out = call("reminders.hydrate", {{"local", local}, {"body", body}});
  ASSERT_FALSE(out.contains("error")) << out.dump();
  std::vector<std::string> ids, states;
  for (const auto& r : out["reminders"]) {
    ids.push_back(r["id"]);
    states.push_back(r["state"]);
  }
  // Local order comes first and reminders known only to the server follow. The malformed entries
  // vanish without an error.
  EXPECT_EQ(ids, (std::vector<std::string>{"pending-local", "returned-local", "newer-local",
                                           "older-local", "local-only", "server-only"}));
  EXPECT_EQ(states, (std::vector<std::string>{"pending", "pending", "pending", "cancelled-user",
                                              "pending", "returned"}));
  // The server's whole record replaces the local one, not just its state.
  EXPECT_EQ(out["reminders"][1]["returnAt"], "2026-12-20T08:00:00.000Z");
  std::vector<std::string> sent;
  for (const auto& r : out["sendBack"]) sent.push_back(r["id"]);
  // Only local records that won over a differing server copy are sent back; local-only is kept but
  // not sent.
  EXPECT_EQ(sent, (std::vector<std::string>{"pending-local", "newer-local"}));

  // An answer without a list changes nothing but the seeds.
  json failed = call("reminders.hydrate", {{"local", local}, {"body", "oops"}});
  // Six local reminders minus the one seed.
  EXPECT_EQ(failed["reminders"].size(), 5u);
}

TEST(Reminders, StoredListAndMoves) {
  // Of the six entries "a" and "c" survive. The unknown state, the numeric id and the bare number
  // make up the dropped count of 3, while the seed is removed without being counted.
  const json stored =
      json::array({reminder("a", "pending"),
                   reminder("rem-seed-001", "pending"),
                   reminder("b", "sleeping"),
                   {{"id", 7}},
                   3,
                   {{"id", "c"}, {"targetId", "thr-1"}, {"returnAt", "x"}, {"state", "returned"}}});
  json out = call("reminders.load", {{"text", stored.dump()}, {"withSeeds", false}, {"now", kNow}});
  std::vector<std::string> ids;
  for (const auto& r : out["reminders"]) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(out["dropped"], 3);
  EXPECT_EQ(out["reminders"][1]["condition"], "ifNoReply");  // an older copy gains the defaults
  // Unreadable text counts as an empty store, so only the two seeds remain. They are never written
  // back, as the empty toStore answer shows.
  json demo = call("reminders.load", {{"text", "{broken"}, {"withSeeds", true}, {"now", kNow}});
  EXPECT_EQ(demo["reminders"].size(), 2u);
  EXPECT_EQ(call("reminders.toStore", {{"reminders", demo["reminders"]}}), json::array());

  // Only the first two qualify: they are automatic, still open and belong to thr-1. The manual
  // one, the one on another thread and the one already cancelled are left alone, and the answer
  // holds the changed reminders only.
  const json list = {reminder("auto-pending", "pending"), reminder("auto-returned", "returned"),
                     reminder("manual", "pending", {{"source", "manual"}}),
                     reminder("other-thread", "pending", {{"targetId", "thr-2"}}),
                     reminder("done", "cancelled-replied")};
  json trashed =
      call("reminders.cancelForMove",
           {{"reminders", list}, {"threadId", "thr-1"}, {"move", "trash"}, {"now", kNow}});
  ASSERT_EQ(trashed.size(), 2u);
  EXPECT_EQ(trashed[0]["state"], "cancelled-deleted");
  EXPECT_EQ(trashed[1]["cancelReason"], "mailDeleted");
  // The same list with another move: archiving counts as removal by the user, trashing as deletion
  // of the mail.
  json archived =
      call("reminders.cancelForMove",
           {{"reminders", list}, {"threadId", "thr-1"}, {"move", "archive"}, {"now", kNow}});
  EXPECT_EQ(archived[0]["state"], "cancelled-user");
  EXPECT_EQ(archived[0]["cancelReason"], "userRemoved");
}

}  // namespace
}  // namespace tarvel::reminders
