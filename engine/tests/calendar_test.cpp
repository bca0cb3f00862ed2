// Feed expansion (recurrence, zones, all-day placement, limits) and the grid's lane layout.
// Runs with TZ=Europe/Amsterdam, so floating times are Amsterdam wall-clock times.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/calendar/calendar.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::calendar {
namespace {

namespace fs = std::filesystem;

// Summer time runs from the last Sunday of March to the last Sunday of October. In 2026 those are
// 29 March and 25 October, the dates the first two table cases are built around.
const char* kAmsterdam =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Amsterdam\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19810329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19961027T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// Here the changes fall on the second Sunday of March and the first of November. On 1 July the
// offset is -04:00, so 08:00 local is 12:00 UTC.
const char* kNewYork =
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nDTSTART:20070311T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nDTSTART:20071104T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// The zones go before the events. Lines end in CRLF as iCalendar prescribes, so a body must bring
// its own line ends, the last one included.
std::string calendar(const std::string& body, const std::string& zones = kAmsterdam) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + zones + body + "END:VCALENDAR\r\n";
}

// The view does not own its bytes: the string must live until the expansion returns. A temporary
// passed directly within the call is fine, since it lasts until the end of the full expression.
files::ByteView bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::int64_t ms(const char* iso) { return time::parseIso(iso).value(); }
std::string iso(std::int64_t v) { return time::formatIso(v).value(); }

// "start/end" of every occurrence, in UTC.
std::vector<std::string> spans(const std::string& feed, const char* from, const char* to) {
  const auto out = expandFeed(bytes(feed), ms(from), ms(to));
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error().message);
  std::vector<std::string> list;
  // EXPECT records the failure but does not stop, so leave here before value() is asked of a
  // failed result. The caller's comparison then sees an empty list.
  if (!out) return list;
  for (const auto& e : out.value().events) list.push_back(iso(e.startMs) + "/" + iso(e.endMs));
  return list;
}

TEST(CalendarExpand, RecurrenceTable) {
  struct Case {
    const char* name;
    std::string event;
    const char* from;
    const char* to;
    // Occurrences of all events in a feed come as one list ordered by start, not event by event.
    // In the case with m2 and m3 the last Fridays and the month ends therefore alternate.
    std::vector<std::string> expected;
  };
  // Length follows from what the event gives: without DTEND or DURATION a timed event ends where
  // it starts, and an all-day event lasts one day. The range end is exclusive. Two traces: every
  // second month from 13 January gives 10 March and 12 May, and July falls after UNTIL; the weekly
  // series o1 has 2, 9, 16 and 23 March, of which the 9th is replaced by its moved version on the
  // 10th and the 2nd and 23rd lie outside the range.
  const std::vector<Case> cases = {
      {"weekly stand-up keeps 09:00 Amsterdam across the March change, EXDATE drops one",
       "BEGIN:VEVENT\r\nUID:s1\r\nDTSTART;TZID=Europe/Amsterdam:20260323T090000\r\n"
       "DTEND;TZID=Europe/Amsterdam:20260323T091500\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n"
       "EXDATE;TZID=Europe/Amsterdam:20260325T090000\r\nEND:VEVENT\r\n",
       "2026-03-23T00:00:00Z", "2026-04-02T00:00:00Z",
       {"2026-03-23T08:00:00.000Z/2026-03-23T08:15:00.000Z",
        "2026-03-30T07:00:00.000Z/2026-03-30T07:15:00.000Z",
        "2026-04-01T07:00:00.000Z/2026-04-01T07:15:00.000Z"}},
      {"October change back: 10:00 local is 08:00Z before, 09:00Z after",
       "BEGIN:VEVENT\r\nUID:s2\r\nDTSTART;TZID=Europe/Amsterdam:20261024T100000\r\n"
       "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n",
       "2026-10-01T00:00:00Z", "2026-11-01T00:00:00Z",
       {"2026-10-24T08:00:00.000Z/2026-10-24T09:00:00.000Z",
        "2026-10-25T09:00:00.000Z/2026-10-25T10:00:00.000Z",
        "2026-10-26T09:00:00.000Z/2026-10-26T10:00:00.000Z"}},
      {"monthly on the second Tuesday, INTERVAL 2, UNTIL",
       "BEGIN:VEVENT\r\nUID:m1\r\nDTSTART:20260113T120000Z\r\nDTEND:20260113T130000Z\r\n"
       "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU;UNTIL=20260601T000000Z\r\nEND:VEVENT\r\n",
       "2026-01-01T00:00:00Z", "2027-01-01T00:00:00Z",
       {"2026-01-13T12:00:00.000Z/2026-01-13T13:00:00.000Z",
        "2026-03-10T12:00:00.000Z/2026-03-10T13:00:00.000Z",
        "2026-05-12T12:00:00.000Z/2026-05-12T13:00:00.000Z"}},
      {"monthly on the last Friday and the last day of the month",
       "BEGIN:VEVENT\r\nUID:m2\r\nDTSTART:20260130T150000Z\r\nDTEND:20260130T160000Z\r\n"
       "RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=3\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:m3\r\nDTSTART;VALUE=DATE:20260131\r\n"
       "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=2\r\nEND:VEVENT\r\n",
       "2026-01-01T00:00:00Z", "2026-04-01T00:00:00Z",
       {"2026-01-30T15:00:00.000Z/2026-01-30T16:00:00.000Z",
        "2026-01-31T00:00:00.000Z/2026-02-01T00:00:00.000Z",
        "2026-02-27T15:00:00.000Z/2026-02-27T16:00:00.000Z",
        "2026-02-28T00:00:00.000Z/2026-03-01T00:00:00.000Z",
        "2026-03-27T15:00:00.000Z/2026-03-27T16:00:00.000Z"}},
      {"yearly on 29 February skips the years without one",
       "BEGIN:VEVENT\r\nUID:y1\r\nDTSTART;VALUE=DATE:20240229\r\nRRULE:FREQ=YEARLY\r\n"
       "END:VEVENT\r\n",
       "2025-01-01T00:00:00Z", "2029-01-01T00:00:00Z",
       {"2028-02-29T00:00:00.000Z/2028-03-01T00:00:00.000Z"}},
      {"a moved occurrence replaces the original, also when it moves into the range",
       "BEGIN:VEVENT\r\nUID:o1\r\nDTSTART:20260302T090000Z\r\nDTEND:20260302T100000Z\r\n"
       "RRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:o1\r\nRECURRENCE-ID:20260309T090000Z\r\n"
       "DTSTART:20260310T140000Z\r\nDTEND:20260310T150000Z\r\nSUMMARY:Verschoven\r\nEND:VEVENT\r\n",
       "2026-03-09T00:00:00Z", "2026-03-17T00:00:00Z",
       {"2026-03-10T14:00:00.000Z/2026-03-10T15:00:00.000Z",
        "2026-03-16T09:00:00.000Z/2026-03-16T10:00:00.000Z"}},
      {"all-day events sit on their UTC date; DTEND is exclusive",
       "BEGIN:VEVENT\r\nUID:a1\r\nDTSTART;VALUE=DATE:20260303\r\nDTEND;VALUE=DATE:20260306\r\n"
       "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:a2\r\nDTSTART;VALUE=DATE:20260304\r\nEND:VEVENT\r\n",
       "2026-03-01T00:00:00Z", "2026-03-08T00:00:00Z",
       {"2026-03-03T00:00:00.000Z/2026-03-06T00:00:00.000Z",
        "2026-03-04T00:00:00.000Z/2026-03-05T00:00:00.000Z"}},
      {"UTC, floating (local) and a zone without VTIMEZONE (local)",
       "BEGIN:VEVENT\r\nUID:z1\r\nDTSTART:20260701T100000Z\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:z2\r\nDTSTART:20260701T110000\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:z3\r\nDTSTART;TZID=Mars/Olympus:20260701T120000\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nUID:z4\r\nDTSTART;TZID=America/New_York:20260701T080000\r\nEND:VEVENT\r\n",
       "2026-07-01T00:00:00Z", "2026-07-02T00:00:00Z",
       {"2026-07-01T09:00:00.000Z/2026-07-01T09:00:00.000Z",
        "2026-07-01T10:00:00.000Z/2026-07-01T10:00:00.000Z",
        "2026-07-01T10:00:00.000Z/2026-07-01T10:00:00.000Z",
        "2026-07-01T12:00:00.000Z/2026-07-01T12:00:00.000Z"}},
      {"a colon inside a quoted parameter is not the value's colon",
       "BEGIN:VEVENT\r\nUID:q1\r\nORGANIZER;CN=\"Jansen: sales\":mailto:j@example.nl\r\n"
       "DTSTART;TZID=\"Europe/Amsterdam\";X-NOTE=\"a:b;c\":20260701T090000\r\n"
       "DTEND;TZID=Europe/Amsterdam:20260701T100000\r\nEND:VEVENT\r\n",
       "2026-07-01T00:00:00Z", "2026-07-02T00:00:00Z",
       {"2026-07-01T07:00:00.000Z/2026-07-01T08:00:00.000Z"}},
      {"a rule that never ends gives the range only",
       "BEGIN:VEVENT\r\nUID:n1\r\nDTSTART:19900101T060000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n",
       "2026-07-01T00:00:00Z", "2026-07-03T00:00:00Z",
       {"2026-07-01T06:00:00.000Z/2026-07-01T06:00:00.000Z",
        "2026-07-02T06:00:00.000Z/2026-07-02T06:00:00.000Z"}},
      {"COUNT of ten million is walked only up to the range",
       "BEGIN:VEVENT\r\nUID:n2\r\nDTSTART:20000101T060000Z\r\n"
       "RRULE:FREQ=DAILY;COUNT=10000000\r\nEND:VEVENT\r\n",
       "2026-07-01T00:00:00Z", "2026-07-02T00:00:00Z",
       {"2026-07-01T06:00:00.000Z/2026-07-01T06:00:00.000Z"}},
  };
  for (const auto& c : cases) {
    // Each case gets both zone definitions, though only z4 uses New York. Mars/Olympus has none,
    // so z3 is read as local time: 12:00 in Amsterdam's summer is 10:00 UTC.
    EXPECT_EQ(spans(calendar(c.event, std::string(kAmsterdam) + kNewYork), c.from, c.to),
              c.expected)
        << c.name;
  }
}

TEST(CalendarExpand, KeysAreStableAndTextsUnescaped) {
  // The second event has no UID and starts at 12:00 on the first day, between the two occurrences
  // of "abc". It is therefore events[1] below.
  const std::string feed = calendar(
      "BEGIN:VEVENT\r\nUID:abc\r\nDTSTART:20260302T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
      "SUMMARY:Overleg\\, kort\r\nLOCATION:Zaal\\;1\r\nDESCRIPTION:regel 1\\nregel 2\r\n"
      "END:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:20260302T120000Z\r\nEND:VEVENT\r\n");
  const auto a = expandFeed(bytes(feed), ms("2026-03-01T00:00:00Z"), ms("2026-03-05T00:00:00Z"));
  // The same feed is expanded a second time, to show that the key made up for an event without a
  // UID is the same on each run.
  const auto b = expandFeed(bytes(feed), ms("2026-03-01T00:00:00Z"), ms("2026-03-05T00:00:00Z"));
  ASSERT_TRUE(a.ok());
  ASSERT_EQ(a.value().events.size(), 3u);
  // The key joins the UID and the occurrence's start in UTC, so occurrences of one series get
  // different keys.
  EXPECT_EQ(a.value().events[0].key, "abc@2026-03-02T09:00:00.000Z");
  EXPECT_EQ(a.value().events[0].title, "Overleg, kort");
  EXPECT_EQ(a.value().events[0].location, "Zaal;1");
  EXPECT_EQ(a.value().events[0].description, "regel 1\nregel 2");
  EXPECT_TRUE(a.value().events[1].key.starts_with("evt-"));
  EXPECT_EQ(a.value().events[1].key, b.value().events[1].key);
}

TEST(CalendarExpand, RefusesWhatIsNoFeed) {
  const struct {
    std::string feed;
    const char* code;
  } cases[] = {
      {"<html><body>Niet gevonden</body></html>", "not_ics"},
      {"", "not_ics"},
      {std::string(kMaxFeedBytes + 1, 'x'), "too_large"},
  };
  for (const auto& c : cases) {
    // The oversized text is not a calendar either, yet its code is too_large: size is judged
    // before content.
    const auto out = expandFeed(bytes(c.feed), 0, ms("2030-01-01T00:00:00Z"));
    // ASSERT, not EXPECT: the lines below read error(), which only makes sense on a failed result.
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().code, c.code);
    EXPECT_FALSE(out.error().message.empty());
  }
}

TEST(CalendarExpand, ManyOccurrencesAreCapped) {
  std::string body;
  // Ten years of days, with the leap days of 2000, 2004 and 2008, are 3,653 occurrences for each
  // event, so 30 events ask for 109,590.
  for (int i = 0; i < 30; ++i) {
    body += "BEGIN:VEVENT\r\nUID:h" + std::to_string(i) +
            "\r\nDTSTART:20000101T000000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
  }
  const auto out = expandFeed(bytes(calendar(body)), ms("2000-01-01T00:00:00Z"),
                              ms("2010-01-01T00:00:00Z"));
  ASSERT_TRUE(out.ok());
  // Reaching the cap is not an error: the call succeeds with exactly kMaxOccurrences events, and
  // this flag is what tells the caller that some are missing.
  EXPECT_TRUE(out.value().truncated);
  EXPECT_EQ(out.value().events.size(), kMaxOccurrences);
}

TEST(CalendarLanes, OverlapsShareColumns) {
  const std::int64_t h = 3'600'000;
  // The input is deliberately out of time order, since the layout must answer in the order given.
  const std::vector<LaneInput> events = {
      {"c", 10 * h, 11 * h}, {"a", 9 * h, 10 * h}, {"b", 9 * h + h / 2, 10 * h + h / 2},
      {"lone", 12 * h, 13 * h}, {"x", 14 * h, 16 * h}, {"y", 14 * h, 15 * h},
      {"z", 14 * h, 15 * h}};
  std::vector<std::string> got;
  for (const auto& l : layoutLanes(events)) {
    got.push_back(l.id + ":" + std::to_string(l.lane) + "/" + std::to_string(l.lanes));
  }
  // Each entry reads id:lane/lanes. Events that touch do not overlap: a ends at 10:00 when c
  // starts, so both use lane 0. But b overlaps both, so the three form one group of two lanes. Of
  // x, y and z, which start together, the longer x comes after the two that end earlier and gets
  // the last lane.
  EXPECT_EQ(got, (std::vector<std::string>{"c:0/2", "a:0/2", "b:1/2", "lone:0/1", "x:2/3",
                                           "y:0/3", "z:1/3"}));
}

std::optional<fs::path> corpora() {
  // A non-empty variable wins and is taken as it stands, without checking that the folder exists.
  if (const char* env = std::getenv("TARVEL_CORPORA"); env && *env) return fs::path(env);
  // The path starts from this source file, not from the working directory, so the test can be
  // started from anywhere: out of tests, out of engine, and one level further up.
  const fs::path beside =
      fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "corpora";
  if (fs::is_directory(beside)) return beside;
  return std::nullopt;
}

// Every real-world calendar expands over four decades without error and within the caps; the
// ones that are no calendar at all are refused as such.
TEST(CalendarExpand, RealWorldCalendarsExpand) {
  const auto root = corpora();
  if (!root) GTEST_SKIP() << "no corpora";
  // With the check on, an answer outside its declaration comes back as an "internal" error, which
  // then fails the not_ics comparison in the loop. The switch is shared by all registries.
  bridge::Registry::checkAnswers(true);
  std::size_t files = 0, events = 0;
  for (const auto& entry : fs::recursive_directory_iterator(*root)) {
    // The first folder below the root decides: ics-a/sub/b.ics belongs to ics-a, however deep the
    // file lies.
    const auto top = fs::relative(entry.path(), *root).begin()->string();
    if (!top.starts_with("ics-") || entry.path().extension() != ".ics") continue;
    // Binary mode hands the bytes over unchanged, line ends included.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string feed{std::istreambuf_iterator<char>(in), {}};
    const auto out = nlohmann::json::parse(bridge::engineRegistry().callBytes(
        "calendar.expandFeed", bytes(feed),
        R"({"rangeStart":"1995-01-01T00:00:00Z","rangeEnd":"2035-01-01T00:00:00Z"})"));
    // Refused files are counted too, so the floor on files below is about what was found, not
    // about what expanded.
    ++files;
    if (out.contains("error")) {
      EXPECT_EQ(out["error"]["code"], "not_ics") << entry.path() << ": " << out["error"];
      continue;
    }
    events += out["events"].size();
  }
  bridge::Registry::checkAnswers(false);
  // The floors keep the test from passing on nothing: with an empty or wrongly pointed folder the
  // loop body would not run at all.
  EXPECT_GT(files, 140u);
  EXPECT_GT(events, 100u);
}

}  // namespace
}  // namespace tarvel::calendar
