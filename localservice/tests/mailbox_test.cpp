// Connected mailboxes over HTTP: the first import against a hand-moved clock, its failure
// switches, disconnecting, manual sync, folder counts and the Outlook calendar.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

constexpr std::int64_t kSyncMs = 10'000;  // 2 s counting, then 8 s importing

void tenSecondSync(Config& config) { config.syncDuration = std::chrono::milliseconds(kSyncMs); }

// Shared by the import tests to read back the one mailbox a user has. EXPECT is used because the
// fatal ASSERT macros only compile in functions returning void; on an empty list the caller
// therefore gets an empty object instead of an index past the end.
json onlyConnection(TestService& svc, const std::string& token) {
  auto items = svc.get("/api/auth/connections", bearer(token)).parsed()["items"];
  EXPECT_EQ(items.size(), 1u);
  return items.empty() ? json::object() : items[0];
}

TEST(Mailbox, FirstImportFollowsTheClock) {
  TestService svc(tenSecondSync);
  std::string token = svc.registerUser("import@example.nl");
  std::int64_t start = svc.clock().nowMs();
  svc.connectMailbox(token, "gmail", 24);

  struct Case {
    std::int64_t atMs;
    std::int64_t done;
    std::optional<std::int64_t> total;
    // Unset while the service is still counting; in that state the test requires the key to be
    // absent, not null.
    std::optional<std::int64_t> lastSyncedMs;  // offset from the start
    bool completed;
  };
  // After the 2 s of counting, 800 messages arrive over 8 s, one per 10 ms. At 6 s that is (6000 -
  // 2000) / 10 = 400, and at 9.999 s it is 799.9, rounded down to 799. The last row reads an hour
  // later and still expects the sync time of 10 s, so a finished import no longer follows the
  // clock.
  const std::vector<Case> cases = {
      {0, 0, std::nullopt, std::nullopt, false},
      {1'999, 0, std::nullopt, std::nullopt, false},
      {2'000, 0, 800, 2'000, false},
      {6'000, 400, 800, 6'000, false},
      {9'999, 799, 800, 9'999, false},
      {10'000, 800, 800, 10'000, true},
      {3'600'000, 800, 800, 10'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atMs);
    // Each row sets an absolute time from the start, so its expectation does not depend on how far
    // earlier rows moved the clock.
    svc.clock().set(start + c.atMs);
    json conn = onlyConnection(svc, token);
    EXPECT_EQ(conn["initialSyncMessagesDone"], c.done);
    EXPECT_EQ(conn["initialSyncMessagesTotal"], c.total ? json(*c.total) : json(nullptr));
    if (c.lastSyncedMs) {
      EXPECT_EQ(conn["lastSyncedAt"], isoTime(start + *c.lastSyncedMs));
    } else {
      EXPECT_FALSE(conn.contains("lastSyncedAt"));
    }
    // The key is tested with contains before any lookup by name, because operator[] on a non-const
    // json object inserts a missing key as null.
    if (c.completed) {
      EXPECT_EQ(conn["initialSyncCompletedAt"], isoTime(start + kSyncMs));
    } else {
      EXPECT_FALSE(conn.contains("initialSyncCompletedAt"));
    }
  }

  // "Schoon" imports nothing and is done at once; connecting again starts the import over.
  std::string outlook = svc.registerUser("schoon@example.nl");
  // An import of 0 has a known total of 0, which is different from the null total of a mailbox
  // still being counted. The clock is not moved here, so completion has to carry the moment of
  // connecting.
  std::string id = svc.connectMailbox(outlook, "outlook", 0);
  json clean = onlyConnection(svc, outlook);
  EXPECT_EQ(clean["initialSyncMessagesTotal"], 0);
  EXPECT_EQ(clean["initialSyncCompletedAt"], isoTime(svc.clock().nowMs()));
  EXPECT_EQ(svc.connectMailbox(outlook, "outlook", 6), id);
  json again = onlyConnection(svc, outlook);
  EXPECT_FALSE(again.contains("initialSyncCompletedAt"));
  // The restarted import needs a full sync duration again, counted from the second connect. The
  // third argument scales the mailbox: 24 gives 800 messages, 12 gives 400 and 6 gives 200.
  svc.clock().advance(kSyncMs);
  EXPECT_EQ(onlyConnection(svc, outlook)["initialSyncMessagesTotal"], 200);
}

TEST(Mailbox, FailureSwitchesStallOrNeverCount) {
  struct Case {
    SyncFailure failure;
    std::int64_t done;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> lastSyncedMs;
    std::string syncError;
  };
  // The stalled import stops at 300 messages, reached at 2000 + 300 * 10 = 5000 ms, and its last
  // sync time stays there. With an unknown total the connection keeps looking as it does during
  // counting.
  const std::vector<Case> cases = {
      {SyncFailure::Stall, 300, 800, 5'000,
       "stall@example.nl: de synchronisatie staat stil bij 300 van 800 berichten."},
      {SyncFailure::UnknownTotal, 0, std::nullopt, std::nullopt,
       "stall@example.nl: het aantal berichten is nog niet bekend."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    // The failure is part of the configuration given at construction, so each case builds its own
    // service.
    TestService svc([&](Config& config) {
      tenSecondSync(config);
      config.syncFailure = c.failure;
    });
    std::string token = svc.registerUser("stall@example.nl");
    std::int64_t start = svc.clock().nowMs();
    std::string id = svc.connectMailbox(token, "gmail", 24);
    // Far past the sync duration and the import screen's own 30-minute limit.
    svc.clock().advance(31 * 60 * 1000);
    json conn = onlyConnection(svc, token);
    EXPECT_EQ(conn["initialSyncMessagesDone"], c.done);
    EXPECT_EQ(conn["initialSyncMessagesTotal"], c.total ? json(*c.total) : json(nullptr));
    EXPECT_FALSE(conn.contains("initialSyncCompletedAt"));
    if (c.lastSyncedMs) {
      EXPECT_EQ(conn["lastSyncedAt"], isoTime(start + *c.lastSyncedMs));
    } else {
      EXPECT_FALSE(conn.contains("lastSyncedAt"));
    }
    // The manual sync reports a stuck import in connectionErrors, naming the connection, its
    // address and the progress so far.
    auto sync = svc.post("/api/mail/sync/gmail", json::object(), bearer(token)).parsed();
    EXPECT_EQ(
        sync["connectionErrors"],
        (json::array(
            {{{"connectionId", id}, {"email", "stall@example.nl"}, {"message", c.syncError}}})));
  }
}

TEST(Mailbox, ManualSyncCountsWhatArrivedSinceTheLastOne) {
  TestService svc(tenSecondSync);
  std::string ann = svc.registerUser("ann@example.nl");
  std::string bob = svc.registerUser("bob@example.nl");
  std::string id = svc.connectMailbox(ann, "gmail", 12);  // 400 messages
  std::string bobs = svc.connectMailbox(bob, "gmail", 6);

  auto sync = [&](const std::string& token, const std::string& path) {
    return svc.post(path, json::object(), bearer(token));
  };
  // At 6 s, 4 of the 8 importing seconds have passed, so 200 of the 400 messages are in.
  svc.clock().advance(6'000);  // half imported
  auto half = sync(ann, "/api/mail/sync/gmail?connectionId=" + id);
  ASSERT_EQ(half.status, 200) << half.body;
  EXPECT_EQ(half.parsed()["mailsUpserted"], 200);
  EXPECT_EQ(half.parsed()["connectionErrors"], json::array());
  // This runs well past the end of the import, leaving exactly the 200 messages the first sync had
  // not yet reported.
  svc.clock().advance(60'000);
  auto rest = sync(ann, "/api/mail/sync/gmail").parsed();
  EXPECT_EQ(rest["mailsUpserted"], 200);
  // Together the two syncs brought every thread the mailbox lists.
  auto counts = svc.get("/api/mail/debug/folder-counts", bearer(ann)).parsed();
  EXPECT_EQ(half.parsed()["threadsUpserted"].get<int>() + rest["threadsUpserted"].get<int>(),
            counts["totals"]["threadCount"]);
  EXPECT_EQ(sync(ann, "/api/mail/sync/gmail?connectionId=").parsed()["mailsUpserted"], 0);
  // A manual sync moves the last sync time to now, 66 s after connecting, even if it brought
  // nothing new.
  EXPECT_EQ(onlyConnection(svc, ann)["lastSyncedAt"], isoTime(svc.clock().nowMs()));

  // Having no mailbox of a known provider is not an HTTP error: the answer is 200 with zero counts
  // and an error that has a message but no connection id.
  auto none = sync(ann, "/api/mail/sync/outlook");
  EXPECT_EQ(none.status, 200);
  // The extra parentheses keep the preprocessor from splitting the braced json at its commas into
  // more macro arguments.
  EXPECT_EQ(none.parsed(),
            (json{{"threadsUpserted", 0},
                  {"mailsUpserted", 0},
                  {"connectionErrors", {{{"message", "Geen Outlook-mailbox gekoppeld."}}}}}));

  struct Refused {
    std::string token, path;
    int status;
  };
  const std::vector<Refused> refused = {
      {ann, "/api/mail/sync/gmail?connectionId=" + bobs, 404},  // someone else's
      {ann, "/api/mail/sync/outlook?connectionId=" + id, 404},  // another provider's
      {ann, "/api/mail/sync/gmail?connectionId=conn-unknown", 404},
      {ann, "/api/mail/sync/yahoo", 404},
      {"", "/api/mail/sync/gmail", 401},
  };
  // This loop has to run before the last check: had the first row been carried out, Bob's 200
  // messages would already have been reported.
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(sync(r.token, r.path).status, r.status);
  }
  // Bob's mailbox was not synchronised on Ann's behalf.
  EXPECT_EQ(sync(bob, "/api/mail/sync/gmail").parsed()["mailsUpserted"], 200);
}

TEST(Mailbox, FolderCountsCountTheListedThreadsOfTheImportedMail) {
  TestService svc(tenSecondSync);
  std::string token = svc.registerUser("counts@example.nl");
  std::string outlookId = svc.connectMailbox(token, "outlook", 24);
  svc.connectMailbox(token, "gmail", 6);
  auto counts = [&](const std::string& query) {
    auto r = svc.get("/api/mail/debug/folder-counts" + query, bearer(token));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.parsed();
  };
  // Nothing has arrived while the import is still counting.
  EXPECT_EQ(counts("?provider=outlook")["totals"], (json{{"threadCount", 0}, {"mailCount", 0}}));
  // Both imports finish after the same 10 s, whatever their size.
  svc.clock().advance(kSyncMs);

  auto body = counts("?provider=outlook");
  ASSERT_EQ(body["connections"].size(), 1u);
  const json& conn = body["connections"][0];
  EXPECT_EQ(conn["email"], "counts@example.nl");
  EXPECT_EQ(conn["mailCount"], 800);
  // The folder inbox_nested is expected for Outlook only, as the loop over all connections below
  // checks.
  for (const char* folder : {"inbox", "inbox_nested", "archive", "sent", "drafts", "trash", "spam"}) {
    SCOPED_TRACE(folder);
    auto listed = svc.get(std::string("/api/mail/threads?provider=outlook&limit=500&folder=") +
                              folder + "&connectionId=" + outlookId,
                          bearer(token));
    // The count must match what the thread list returns, so the limit of 500 has to stay above the
    // size of the largest folder.
    EXPECT_EQ(conn["folders"][folder], listed.parsed().size());
    // Without this, a folder that is empty on both sides would pass the comparison.
    EXPECT_GT(conn["folders"][folder].get<int>(), 0);
  }
  EXPECT_EQ(body["totals"], (json{{"threadCount", conn["threadCount"]}, {"mailCount", 800}}));

  auto all = counts("");
  EXPECT_EQ(all["totals"]["mailCount"], 800 + 200);
  for (const auto& c : all["connections"])
    EXPECT_EQ(c["folders"].contains("inbox_nested"), c["provider"] == "outlook");

  // An unknown provider in the query gives 400, whereas in the path of the sync route it gives
  // 404.
  EXPECT_EQ(svc.get("/api/mail/debug/folder-counts?provider=yahoo", bearer(token)).status, 400);
  EXPECT_EQ(svc.get("/api/mail/debug/folder-counts?provider=outlook").status, 401);
}

TEST(Mailbox, OnlyTheOwnerDisconnects) {
  TestService svc;
  std::string ann = svc.registerUser("ann@example.nl");
  std::string bob = svc.registerUser("bob@example.nl");
  std::string id = svc.connectMailbox(ann, "gmail", 6);
  const std::string path = "/api/auth/connections/by-id/" + id;

  auto byBob = svc.send("DELETE", path, "", bearer(bob));
  // Another user's connection gets the same 404 as one that no longer exists, as the repeated
  // delete at the end shows.
  EXPECT_EQ(byBob.status, 404);
  EXPECT_EQ(byBob.parsed(), (json{{"error", "Niet gevonden"}, {"code", "NOT_FOUND"}}));
  EXPECT_EQ(svc.send("DELETE", path, "").status, 401);
  // The refused attempts come before Ann's own delete, so this can prove that they left the
  // connection in place.
  EXPECT_EQ(onlyConnection(svc, ann)["id"], id);

  auto byAnn = svc.send("DELETE", path, "", bearer(ann));
  EXPECT_EQ(byAnn.status, 200);
  EXPECT_EQ(byAnn.parsed(), (json{{"ok", true}}));
  EXPECT_EQ(svc.get("/api/auth/connections", bearer(ann)).parsed()["items"], json::array());
  EXPECT_EQ(svc.send("DELETE", path, "", bearer(ann)).status, 404);
}

TEST(Calendar, OutlookEventsForOutlookConnections) {
  TestService svc;
  std::string token = svc.registerUser("agenda@example.nl");
  const std::string range = "?start=2026-03-02T00:00:00.000Z&end=2026-03-09T00:00:00.000Z";
  const std::string path = "/api/calendar/outlook/events" + range;

  // Gmail is connected first to show that a mailbox of another provider does not open the Outlook
  // calendar.
  svc.connectMailbox(token, "gmail", 6);
  auto gmailOnly = svc.get(path, bearer(token));
  EXPECT_EQ(gmailOnly.status, 404);
  EXPECT_EQ(gmailOnly.parsed()["error"], "Geen Outlook-mailbox gekoppeld.");

  std::string id = svc.connectMailbox(token, "outlook", 6);
  auto res = svc.get(path, bearer(token));
  ASSERT_EQ(res.status, 200) << res.body;
  json events = res.parsed();
  ASSERT_TRUE(events.is_array());
  // Monday 2 to Sunday 8 March: five stand-ups, one one-on-one, one customer meeting.
  EXPECT_EQ(events.size(), 7u);
  // Starts empty, which sorts before any time. The times are UTC strings of one fixed format, so
  // comparing them as text compares them in time.
  std::string previous;
  for (const auto& e : events) {
    for (const char* field :
         {"id", "calendarId", "title", "startAt", "endAt", "status", "visibility", "source"})
      EXPECT_TRUE(e[field].is_string()) << field;
    EXPECT_TRUE(e["allDay"].is_boolean());
    EXPECT_TRUE(e["attendees"].is_array());
    EXPECT_TRUE(e["organizer"]["email"].is_string());
    EXPECT_EQ(e["mailboxConnectionId"], id);
    EXPECT_GE(e["startAt"].get<std::string>(), previous);
    // Together with the next check this is an overlap test: an event belongs to the range if it
    // starts before the range ends and ends after the range starts.
    EXPECT_LT(e["startAt"].get<std::string>(), "2026-03-09T00:00:00.000Z");
    EXPECT_GT(e["endAt"].get<std::string>(), "2026-03-02T00:00:00.000Z");
    previous = e["startAt"];
  }
  EXPECT_EQ(events[0]["title"], "Dagstart");
  EXPECT_EQ(events[0]["startAt"], "2026-03-02T08:30:00.000Z");
  // An all-day event on the first of the month lies in a range that holds it.
  auto april = svc.get(
                      "/api/calendar/outlook/"
                      "events?start=2026-04-01T00:00:00.000Z&end=2026-04-01T08:00:00.000Z",
                      bearer(token))
                   .parsed();
  ASSERT_EQ(april.size(), 1u);
  EXPECT_EQ(april[0]["allDay"], true);
  // An all-day event ends at midnight of the next day, here well after the requested end of 08:00.
  EXPECT_EQ(april[0]["endAt"], "2026-04-02T00:00:00.000Z");

  struct Bad {
    std::string query;
    std::string error;
  };
  // An Outlook mailbox is connected by now, so these refusals come from the query alone. A date
  // without a time and the nonexistent 30 February are both invalid. The last range spans 365 + 31
  // + 28 = 424 days, over the limit of 400.
  const std::vector<Bad> bad = {
      {"?end=2026-03-09T00:00:00.000Z", "De parameter start ontbreekt."},
      {"?start=2026-03-02&end=2026-03-09T00:00:00.000Z",
       "De parameter start is geen geldige tijd."},
      {"?start=2026-02-30T00:00:00Z&end=2026-03-09T00:00:00Z",
       "De parameter start is geen geldige tijd."},
      {"?start=2026-03-09T00:00:00Z&end=2026-03-02T00:00:00Z", "Het einde ligt niet na het begin."},
      {"?start=2026-01-01T00:00:00Z&end=2027-03-01T00:00:00Z",
       "Vraag hoogstens 400 dagen agenda tegelijk op."},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.query);
    auto refused = svc.get("/api/calendar/outlook/events" + b.query, bearer(token));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.parsed()["error"], b.error);
  }
  EXPECT_EQ(svc.get(path).status, 401);
}

}  // namespace
}  // namespace tarvel::ls::test
