/*
 * Checks the conversion between milliseconds since 1970 and ISO 8601 text. formatIso writes the
 * one canonical UTC form, parseIso reads the accepted variants, and canonicalTime goes from any
 * accepted text to the canonical one. All three return a result that is either a value or an
 * error, so the tables check ok before reading it. Fixed rows cover the edges, after which a sweep
 * compares the arithmetic with the C library, and the last test checks that canonical texts can be
 * sorted as plain strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tarvel/time/iso.hpp"

namespace tarvel::time {
namespace {

TEST(Time, FormatsLikeToIsoString) {
  struct Row {
    std::int64_t ms;
    const char* iso;
  };
  // Rows sit on both sides of each boundary. -1 must round down to the last millisecond of 1969.
  // One millisecond after the end of 9999 the year switches to a sign and six digits, and the same
  // happens just before year 0.
  const std::vector<Row> rows = {
      {0, "1970-01-01T00:00:00.000Z"},
      {1797327000000, "2026-12-15T09:30:00.000Z"},
      {1797327000123, "2026-12-15T09:30:00.123Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "+010000-01-01T00:00:00.000Z"},
      {-62167219200000, "0000-01-01T00:00:00.000Z"},
      {-62167219200001, "-000001-12-31T23:59:59.999Z"},
      {kMaxTimeMs, "+275760-09-13T00:00:00.000Z"},
      {-kMaxTimeMs, "-271821-04-20T00:00:00.000Z"},
  };
  for (const auto& r : rows) {
    auto out = formatIso(r.ms);
    // Ends the test on a failure, since there would be no value to read in the next line.
    ASSERT_TRUE(out.ok()) << r.ms;
    EXPECT_EQ(out.value(), r.iso) << r.ms;
  }
  // The limits themselves are valid; one millisecond further is an error and not a wrapped date.
  EXPECT_EQ(formatIso(kMaxTimeMs + 1).error().code, kInvalidTime);
}

TEST(Time, ParsesTheFormsAServiceSends) {
  struct Row {
    const char* text;
    const char* canonical;
  };
  // Extra fraction digits are cut off, not rounded: .9999 gives .999, where rounding would move to
  // the next second. An offset is subtracted, which can change the day or the year: 23:59:59.999
  // at -00:01 on 31 December is 00:00:59.999 on 1 January in UTC. A bare date means midnight UTC.
  const std::vector<Row> rows = {
      {"2026-12-15T09:30:00.000Z", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15T09:30:00Z", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15T09:30Z", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15T09:30:00.1Z", "2026-12-15T09:30:00.100Z"},
      {"2026-12-15T09:30:00.12Z", "2026-12-15T09:30:00.120Z"},
      {"2026-12-15T09:30:00.123456789Z", "2026-12-15T09:30:00.123Z"},
      {"2026-12-15T09:30:00.9999Z", "2026-12-15T09:30:00.999Z"},
      {"2026-12-15T10:30:00+01:00", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15T10:30:00+0100", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15T00:30:00.5+01:00", "2026-12-14T23:30:00.500Z"},
      {"2026-12-14T23:00:00-10:30", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15t09:30:00z", "2026-12-15T09:30:00.000Z"},
      {"2026-12-15", "2026-12-15T00:00:00.000Z"},
      {"2024-02-29", "2024-02-29T00:00:00.000Z"},
      {"2026-12-31T23:59:59.999-00:01", "2027-01-01T00:00:59.999Z"},
      {"+010000-01-01T00:00:00Z", "+010000-01-01T00:00:00.000Z"},
  };
  for (const auto& r : rows) {
    auto out = canonicalTime(r.text);
    ASSERT_TRUE(out.ok()) << r.text << ": " << out.error().message;
    EXPECT_EQ(out.value(), r.canonical) << r.text;
  }
}

TEST(Time, RefusesWhatIsNotAnIsoTime) {
  struct Row {
    const char* text;
    const char* message;
  };
  // Each message repeats the input and names one reason. A bare date needs no zone, but a time
  // without one is refused, as its instant would be unknown. Hour 24 and second 60 are out of
  // range, and a trailing space already counts as extra text. 29 February fails for 2026 yet
  // passes for 2024 above.
  const std::vector<Row> rows = {
      {"", "\"\" is not an ISO time: expected a date as YYYY-MM-DD"},
      {"15-12-2026", "\"15-12-2026\" is not an ISO time: expected a date as YYYY-MM-DD"},
      {"2026-13-01", "\"2026-13-01\" is not an ISO time: month out of range"},
      {"2026-02-29", "\"2026-02-29\" is not an ISO time: day out of range"},
      {"2026-04-31T00:00Z", "\"2026-04-31T00:00Z\" is not an ISO time: day out of range"},
      {"2026-12-15T24:00:00Z", "\"2026-12-15T24:00:00Z\" is not an ISO time: hour out of range"},
      {"2026-12-15T09:60Z", "\"2026-12-15T09:60Z\" is not an ISO time: minute out of range"},
      {"2026-12-15T09:30:60Z", "\"2026-12-15T09:30:60Z\" is not an ISO time: second out of range"},
      {"2026-12-15T09:30:00",
       R"("2026-12-15T09:30:00" is not an ISO time: missing time zone ("Z" or an offset))"},
      {"2026-12-15T09:30:00.Z",
       "\"2026-12-15T09:30:00.Z\" is not an ISO time: expected 1 to 9 fraction digits"},
      {"2026-12-15T09:30:00.1234567890Z",
       "\"2026-12-15T09:30:00.1234567890Z\" is not an ISO time: expected 1 to 9 fraction digits"},
      {"2026-12-15T09:30:00+1:00",
       "\"2026-12-15T09:30:00+1:00\" is not an ISO time: expected an offset as +HH:MM or +HHMM"},
      {"2026-12-15T09:30:00+24:00",
       "\"2026-12-15T09:30:00+24:00\" is not an ISO time: offset out of range"},
      {"2026-12-15T09:30:00Z ",
       "\"2026-12-15T09:30:00Z \" is not an ISO time: unexpected text after the time"},
      {"2026-12-15 09:30:00Z",
       R"("2026-12-15 09:30:00Z" is not an ISO time: expected "T" after the date)"},
      {"-000000-01-01", "\"-000000-01-01\" is not an ISO time: year -000000 does not exist"},
      {"+275760-09-13T00:00:00.001Z",
       "\"+275760-09-13T00:00:00.001Z\" is not an ISO time: out of range"},
  };
  for (const auto& r : rows) {
    auto out = parseIso(r.text);
    ASSERT_FALSE(out.ok()) << r.text;
    EXPECT_EQ(out.error().code, kInvalidTime);
    EXPECT_EQ(out.error().message, r.message);
  }
}

// The C library's UTC calendar is the oracle for the arithmetic, including negative years' days.
TEST(Time, AgreesWithTheSystemCalendar) {
  // Runs from 1843 to 2096 in about a thousand steps of roughly 90 days. The step is not a whole
  // number of days or seconds, so the time of day and the milliseconds vary as well. Years keep
  // four digits here, which the comparison with strftime relies on.
  for (std::int64_t ms = -4'000'000'000'000; ms < 4'000'000'000'000; ms += 7'777'777'777) {
    // Integer division cuts towards zero, so negative times need a shift to round down: -1 gives
    // -1000 / 1000 = -1, and -1001 gives -2000 / 1000 = -2. Plain division would place -1 in
    // second 0, which is already 1970.
    const auto secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&secs, &tm), nullptr);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S", &tm);
    const auto formatted = formatIso(ms);
    ASSERT_TRUE(formatted.ok());
    // The first 19 characters run up to the seconds. strftime knows no milliseconds, so those are
    // left to the round trip below.
    EXPECT_EQ(formatted.value().substr(0, 19), expected) << ms;
    // Round trip: the canonical text reads back as the same instant.
    const auto parsed = parseIso(formatted.value());
    ASSERT_TRUE(parsed.ok()) << formatted.value();
    EXPECT_EQ(parsed.value(), ms);
  }
}

TEST(Time, CanonicalTextsSortInTimeOrder) {
  // Offsets and missing milliseconds put these out of order as raw text.
  const std::vector<std::string> inOrder = {"2026-12-15T08:00:00.500Z", "2026-12-15T09:30:00+01:00",
                                            "2026-12-15T08:30:00.001Z", "2026-12-15T09:00Z"};
  // An empty string sorts before any other, so the first comparison holds without a special case.
  std::string previous;
  for (const auto& t : inOrder) {
    // The second text, 09:30 at +01:00, becomes 08:30:00.000Z and so falls just before
    // 08:30:00.001Z. As raw text it would sort after it.
    const auto c = canonicalTime(t).value();
    // Strictly less, so two texts that came out equal would fail too.
    EXPECT_LT(previous, c) << t;
    previous = c;
  }
}

}  // namespace
}  // namespace tarvel::time
