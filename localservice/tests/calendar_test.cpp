// "/calendar/events": the sample month, the round trip of one event, ownership and the checks
// on bodies, and the change stream's notice.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

// Exercises calendar events over HTTP: listing a range, then creating, moving and deleting an
// event, requests from another account, and bodies that must be refused. Calendar ties a service,
// a token and a mailbox connection together and puts the last two on its requests, so the mailbox
// has to be connected before one is built. meeting gives a valid body that the tests send as it is
// or spoil in one field. Changes are read back with a separate request, which shows what was
// stored and not just what was answered.
std::string isoAt(std::int64_t ms) { return isoTime(ms); }

// Token and connection are separate fields so that a test can pair one account's token with
// another's connection. The service is held by reference and must outlive this object.
struct Calendar {
  TestService& svc;
  std::string token;
  std::string connection;

  // Starts the query with "?", so the path passed in must not have one yet.
  std::string q(const std::string& path) const { return path + "?connectionId=" + connection; }
  // Both bounds are milliseconds since 1970 and go out as ISO text.
  HttpResult list(std::int64_t from, std::int64_t to) const {
    return svc.get("/api/calendar/events?start=" + isoAt(from) + "&end=" + isoAt(to) +
                       "&connectionId=" + connection,
                   bearer(token));
  }
  HttpResult send(const std::string& method, const std::string& path, const json& body) const {
    return svc.send(method, q(path), body.dump(),
                    {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}});
  }
};

// 24 × 60 × 60 × 1000 milliseconds.
constexpr std::int64_t kDay = 86'400'000;

json meeting(const std::string& start, const std::string& end) {
  // The additional braces around the attendee make a list holding one object; without them
  // attendees would be the object itself.
  return {{"title", "Planning"},
          {"startAt", start},
          {"endAt", end},
          {"attendees", {{{"email", "eva@example.nl"}, {"name", "Eva"}}}},
          {"color", "#14b8a6"}};
}

TEST(CalendarEvents, NewConnectionGetsAMonthAndAnEventMakesTheRoundTrip) {
  TestService svc;
  const std::string token = svc.registerUser("agenda@example.nl");
  Calendar cal{svc, token, svc.connectMailbox(token, "gmail", 0)};
  // Taken from the service's clock, so that the window below follows the time the service itself
  // goes by.
  const std::int64_t now = svc.clock().nowMs();

  const json month = cal.list(now - 7 * kDay, now + 28 * kDay).parsed();
  ASSERT_TRUE(month.is_array());
  // These are checked against minimums further down, which leaves room for the sample month to
  // hold more.
  int standUps = 0, allDay = 0, crossMidnight = 0;
  for (const auto& e : month) {
    EXPECT_EQ(e["mailboxConnectionId"], cal.connection);
    if (e["title"] == "Stand-up") ++standUps;
    if (e["allDay"] == true) ++allDay;
    // The first ten characters of an ISO time are the date. Different dates on an event that is
    // not all-day mean it runs past midnight.
    if (e["startAt"].get<std::string>().substr(0, 10) != e["endAt"].get<std::string>().substr(0, 10) &&
        e["allDay"] == false)
      ++crossMidnight;
  }
  EXPECT_GE(standUps, 15);
  EXPECT_GE(allDay, 2);
  EXPECT_GE(crossMidnight, 1);

  RawConnection stream(svc.port());
  stream.send(streamRequest("?access_token=" + token));
  // Waiting for the greeting makes sure the stream is open before the event is created; otherwise
  // its notice could pass unseen.
  ASSERT_TRUE(stream.readUntil("event: hello"));

  const auto created = cal.send("POST", "/api/calendar/events",
                                meeting("2030-03-04T09:00:00.000Z", "2030-03-04T10:00:00.000Z"));
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string id = created.parsed()["id"];
  EXPECT_EQ(created.parsed()["mailboxConnectionId"], cal.connection);
  EXPECT_TRUE(stream.readUntil("event: calendar.changed"));

  // A whole day, from midnight to midnight, which should hold the created event and nothing else.
  const std::int64_t mar4 = *parseIsoTime("2030-03-04T00:00:00.000Z");
  auto listed = cal.list(mar4, mar4 + kDay).parsed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["title"], "Planning");

  // A move sends only the times; the rest of the event stays.
  const auto moved = cal.send("PATCH", "/api/calendar/events/" + id,
                              {{"startAt", "2030-03-04T10:00:00.000Z"},
                               {"endAt", "2030-03-04T11:00:00.000Z"}});
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(moved.parsed()["attendees"][0]["email"], "eva@example.nl");
  // Fetched again to show that the move was stored and not merely echoed in the PATCH answer.
  EXPECT_EQ(svc.get("/api/calendar/events/" + id, bearer(token)).parsed()["startAt"],
            "2030-03-04T10:00:00.000Z");

  EXPECT_EQ(cal.send("DELETE", "/api/calendar/events/" + id, json::object()).status, 200);
  EXPECT_EQ(cal.list(mar4, mar4 + kDay).parsed().size(), 0u);
  // Deleting twice is not silently accepted: the second time the event is unknown.
  EXPECT_EQ(cal.send("DELETE", "/api/calendar/events/" + id, json::object()).status, 404);
}

TEST(CalendarEvents, AnotherUsersEventsAndCalendarsAreUnknown) {
  TestService svc;
  const std::string ann = svc.registerUser("ann@example.nl");
  const std::string bob = svc.registerUser("bob@example.nl");
  Calendar anns{svc, ann, svc.connectMailbox(ann, "gmail", 0)};
  Calendar bobs{svc, bob, svc.connectMailbox(bob, "outlook", 0)};
  const std::string id =
      anns.send("POST", "/api/calendar/events",
                meeting("2030-03-04T09:00:00.000Z", "2030-03-04T10:00:00.000Z"))
          .parsed()["id"];

  // The answer is 404 and not 403, so it does not reveal that the id exists.
  EXPECT_EQ(svc.get("/api/calendar/events/" + id, bearer(bob)).status, 404);
  // This account uses its own valid connection here, so the 404 is about the event and not about
  // the connection.
  EXPECT_EQ(bobs.send("PATCH", "/api/calendar/events/" + id, {{"title", "Van mij"}}).status, 404);
  EXPECT_EQ(bobs.send("DELETE", "/api/calendar/events/" + id, json::object()).status, 404);
  // Bob naming Ann's connection reads nothing of hers.
  Calendar intruder{svc, bob, anns.connection};
  EXPECT_EQ(intruder.list(0, kDay).status, 404);
  // The owner still sees the old title, so neither the refused change nor the refused deletion had
  // an effect.
  EXPECT_EQ(svc.get("/api/calendar/events/" + id, bearer(ann)).parsed()["title"], "Planning");
}

TEST(CalendarEvents, BadBodiesNameTheirField) {
  TestService svc;
  const std::string token = svc.registerUser("checks@example.nl");
  Calendar cal{svc, token, svc.connectMailbox(token, "gmail", 0)};
  const json good = meeting("2030-03-04T09:00:00.000Z", "2030-03-04T10:00:00.000Z");
  // Works on a copy, so one spoiled field never carries over into the next case. A key that
  // meeting lacks, such as description, is added.
  auto with = [&](const std::string& key, const json& value) {
    json body = good;
    body[key] = value;
    return body;
  };
  // Each body has one fault. An end at 08:00 lies before the start at 09:00 and is blamed on
  // endAt; 30 February is well formed but does not exist; a title of spaces counts as no title;
  // and an attendee without an address is named with its index in the list.
  const struct {
    json body;
    const char* field;
  } cases[] = {
      {with("endAt", "2030-03-04T08:00:00.000Z"), "endAt"},
      {with("startAt", "2030-02-30T09:00:00.000Z"), "startAt"},
      {with("startAt", "morgen"), "startAt"},
      {with("title", std::string(501, 'x')), "title"},
      {with("title", "   "), "title"},
      {with("description", std::string(20001, 'x')), "description"},
      {with("color", "url(https://tracker.example/x)"), "color"},
      {with("conferenceUrl", "javascript:alert(1)"), "conferenceUrl"},
      {with("attendees", {{{"name", "Zonder adres"}}}), "attendees[0].email"},
      {with("status", "maybe"), "status"},
  };
  for (const auto& c : cases) {
    const auto r = cal.send("POST", "/api/calendar/events", c.body);
    EXPECT_EQ(r.status, 400) << c.field << ": " << r.body;
    EXPECT_EQ(r.parsed()["field"], c.field) << r.body;
    // The wording is left open here; it just has to be there.
    EXPECT_FALSE(r.parsed()["error"].get<std::string>().empty());
  }
  // A move that puts the end before the start is refused and changes nothing.
  const std::string id = cal.send("POST", "/api/calendar/events", good).parsed()["id"];
  // Sends the start alone. The new 11:00 has to be compared with the stored end of 10:00, so the
  // check must run on the merged event, and it names endAt although that field was not sent.
  const auto r = cal.send("PATCH", "/api/calendar/events/" + id,
                          {{"startAt", "2030-03-04T11:00:00.000Z"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.parsed()["field"], "endAt");
  EXPECT_EQ(svc.get("/api/calendar/events/" + id, bearer(token)).parsed()["startAt"],
            "2030-03-04T09:00:00.000Z");
  EXPECT_EQ(cal.list(0, kDay).status, 200);
  // Both bounds are unreadable, and the start is the one reported.
  EXPECT_EQ(svc.get("/api/calendar/events?start=x&end=y", bearer(token)).parsed()["field"], "start");
}

}  // namespace
}  // namespace tarvel::ls::test
