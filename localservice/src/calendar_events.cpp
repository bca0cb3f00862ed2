/*
 * Checks calendar events from request bodies, stores them per user and connection, and makes up a
 * sample month. A body passes through readCalendarEvent, which builds a fresh record from known
 * fields; the store then adds the id and connection and saves the record as JSON text. Start and
 * end are also kept as millisecond columns, which the range query filters and sorts on, so they
 * must be written together with the record. Reads and changes filter on the user id, which makes
 * another user's event look like an unknown one.
 */
#include "calendar_events.hpp"

#include <algorithm>
#include <ctime>

#include "body_reader.hpp"
#include "clock.hpp"
#include "crypto.hpp"

namespace tarvel::ls {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// Throws, so code after a call can rely on the condition it tested.
[[noreturn]] void invalid(const std::string& field, const std::string& message) {
  throw ApiError(400, message, "INVALID_INPUT", field);
}

// Optional text of at most `max` bytes; the field's name is in the error.
std::optional<std::string> boundedText(const BodyReader& r, const std::string& key,
                                       std::size_t max) {
  // The size counts bytes: in UTF-8 an "é" uses two of the `max`.
  auto value = r.optionalText(key);
  if (value && value->size() > max) {
    invalid(r.pathOf(key), "Het veld \"" + r.pathOf(key) + "\" is te lang (hoogstens " +
                               std::to_string(max) + " tekens).");
  }
  return value;
}

// Missing means absent or null. An empty string gets through, so callers that need content test it
// themselves, as the title and e-mail checks do.
std::string requiredText(const BodyReader& r, const std::string& key, std::size_t max,
                         const std::string& missing) {
  auto value = boundedText(r, key, max);
  if (!value) invalid(r.pathOf(key), missing);
  return *value;
}

// Turns a required ISO time into milliseconds. The error names the bare key, which equals the full
// path just for a reader at the root, as in readCalendarEvent.
std::int64_t timeField(const BodyReader& r, const std::string& key) {
  const std::string text = r.text(key);
  auto ms = parseIsoTime(text);
  if (!ms) invalid(key, "Het veld \"" + key + "\" is geen bestaande tijd.");
  return *ms;
}

// "#1a2b3c" or a colour name: nothing that could load or run anything in a style.
bool isColour(const std::string& c) {
  if (c.empty() || c.size() > 32) return false;
  if (c[0] == '#') {
    // The lengths include the "#", so 3, 4, 6 or 8 hex digits pass: "#fff" has size 4 and
    // "#1a2b3c" size 7.
    return (c.size() == 4 || c.size() == 5 || c.size() == 7 || c.size() == 9) &&
           std::all_of(c.begin() + 1, c.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
  }
  // Names are not looked up in a list; lowercase letters are enough. "Red" fails on its capital,
  // and "rgb(1,2,3)" on its digits and brackets.
  return std::all_of(c.begin(), c.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

// Builds a new object from the known fields, so others in the body are dropped. With
// `withResponse` false, as for the organizer, an attendeeResponse is ignored rather than refused.
json person(const BodyReader& r, bool withResponse) {
  json out = json::object();
  const std::string email =
      requiredText(r, "email", 320, "Het veld \"" + r.pathOf("email") + "\" ontbreekt.");
  if (email.find('@') == std::string::npos) {
    invalid(r.pathOf("email"), "Het veld \"" + r.pathOf("email") + "\" is geen e-mailadres.");
  }
  out["email"] = email;
  if (auto name = boundedText(r, "name", 200)) out["name"] = *name;
  if (withResponse) {
    if (auto response = r.optionalOneOf("attendeeResponse", {"accepted", "declined", "tentative",
                                                             "organizer", "notResponded"})) {
      out["attendeeResponse"] = *response;
    }
  }
  return out;
}

std::string newId() {
  std::string token = randomToken();
  // Leaves letters and digits, so the id needs no escaping in a URL path. The cut to 16 comes
  // afterwards, so removed characters do not shorten it while enough others remain.
  std::erase_if(token, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return "cal-" + token.substr(0, 16);
}

}  // namespace

// Fields are checked in the order written here, which decides the error a body with several
// mistakes gets. Unknown fields do not reach the result, and neither do optional ones that are
// absent, while allDay, calendarId, status, visibility and source get defaults.
json readCalendarEvent(const json& body) {
  BodyReader r(body);
  json e = json::object();
  const std::string title = requiredText(r, "title", 500, "Geef de afspraak een titel.");
  // Refuses a title that is empty or just white space. One that passes is stored with its outer
  // spaces.
  if (title.find_first_not_of(" \t\r\n") == std::string::npos) invalid("title", "Geef de afspraak een titel.");
  e["title"] = title;
  const std::int64_t start = timeField(r, "startAt");
  const std::int64_t end = timeField(r, "endAt");
  // An event of zero length is refused too. The overlap query in `list` relies on the end lying
  // after the start.
  if (end <= start) invalid("endAt", "Het einde van de afspraak ligt niet na het begin.");
  // The limit is inclusive and uses 366 days, so a full leap year from date to date still fits.
  if (end - start > 366 * kDayMs) invalid("endAt", "Een afspraak duurt hoogstens een jaar.");
  // Written back from milliseconds, so different spellings of one moment are stored alike.
  e["startAt"] = isoTime(start);
  e["endAt"] = isoTime(end);
  e["allDay"] = r.optionalBoolean("allDay").value_or(false);
  e["calendarId"] = boundedText(r, "calendarId", 100).value_or("primary");
  e["status"] = r.optionalOneOf("status", {"confirmed", "tentative"}).value_or("confirmed");
  e["visibility"] = r.optionalOneOf("visibility", {"busy", "free"}).value_or("busy");
  e["source"] = r.optionalOneOf("source", {"manual", "invite", "external"}).value_or("manual");
  json attendees = json::array();
  for (const auto& a : r.objects("attendees", 200)) attendees.push_back(person(a, true));
  e["attendees"] = attendees;
  if (auto organizer = r.optionalObject("organizer")) e["organizer"] = person(*organizer, false);
  if (auto colour = boundedText(r, "color", 32)) {
    if (!isColour(*colour)) invalid("color", "Het veld \"color\" is geen kleur.");
    e["color"] = *colour;
  }
  if (auto v = boundedText(r, "categoryId", 200)) e["categoryId"] = *v;
  if (auto v = boundedText(r, "location", 500)) e["location"] = *v;
  if (auto v = boundedText(r, "description", 20000)) e["description"] = *v;
  if (auto url = boundedText(r, "conferenceUrl", 2000)) {
    // The scheme must be written in lowercase; another scheme or a bare host name is refused.
    if (!url->starts_with("https://") && !url->starts_with("http://")) {
      invalid("conferenceUrl", "Het veld \"conferenceUrl\" is geen webadres.");
    }
    e["conferenceUrl"] = *url;
  }
  return e;
}

// Needs startAt and endAt to be present and parseable, since the parsed times are dereferenced
// unchecked; readCalendarEvent and the sample month write both through isoTime. It works on the
// handle its caller got from `write`, so several inserts can share one write.
void CalendarStore::insert(Database& db, std::int64_t userId, const std::string& connectionId,
                           const json& event) {
  db.prepare(
        "INSERT INTO calendar_events (id, user_id, connection_id, start_ms, end_ms, record) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        event["id"].get<std::string>(), userId, connectionId,
        *parseIsoTime(event["startAt"].get<std::string>()),
        *parseIsoTime(event["endAt"].get<std::string>()), event.dump())
      .run();
}

void CalendarStore::seedOnce(std::int64_t userId, const std::string& connectionId,
                             std::int64_t nowMs) {
  db_.write([&](Database& db) {
    auto seeded = db.prepare("SELECT 1 FROM calendar_seeded WHERE connection_id = ?", connectionId);
    // The marker decides, not the number of events, so a user who deletes the whole sample month
    // does not get it back.
    if (seeded.step()) return;
    auto owner = db.prepare("SELECT email FROM connections WHERE id = ? AND user_id = ?",
                            connectionId, userId);
    // No marker is set when the connection is not this user's, so a later call with the right
    // owner can still seed.
    if (!owner.step()) return;
    const std::string email = owner.text(0);
    db.prepare("INSERT INTO calendar_seeded (connection_id) VALUES (?)", connectionId).run();
    for (const auto& event : sampleCalendarMonth(connectionId, email, nowMs)) {
      insert(db, userId, connectionId, event);
    }
  });
}

std::vector<json> CalendarStore::list(std::int64_t userId, const std::string& connectionId,
                                      std::int64_t startMs, std::int64_t endMs) {
  return db_.read([&](Database& db) {
    std::vector<json> out;
    // Both comparisons are strict, so touching is not overlapping: an event from 10:00 to 11:00 is
    // left out of a range that starts at 11:00. The end of the range is bound first, in the order
    // of the placeholders, and the id settles equal starts.
    auto rows = db.prepare(
        "SELECT record FROM calendar_events WHERE user_id = ? AND connection_id = ? "
        "AND start_ms < ? AND end_ms > ? ORDER BY start_ms, id",
        userId, connectionId, endMs, startMs);
    while (rows.step()) out.push_back(json::parse(rows.text(0)));
    return out;
  });
}

std::optional<StoredEvent> CalendarStore::get(std::int64_t userId, const std::string& id) {
  return db_.read([&](Database& db) -> std::optional<StoredEvent> {
    auto row = db.prepare(
        "SELECT connection_id, record FROM calendar_events WHERE id = ? AND user_id = ?", id,
        userId);
    if (!row.step()) return std::nullopt;
    return StoredEvent{row.text(0), json::parse(row.text(1))};
  });
}

// Returns the record as stored, with its new id and connection; values already under those two
// keys are overwritten.
json CalendarStore::create(std::int64_t userId, const std::string& connectionId, json event) {
  event["id"] = newId();
  event["mailboxConnectionId"] = connectionId;
  db_.write([&](Database& db) { insert(db, userId, connectionId, event); });
  return event;
}

// Swaps the whole record, so an optional field missing from the new event is gone afterwards. The
// lookup and the update share one write.
std::optional<json> CalendarStore::replace(std::int64_t userId, const std::string& id,
                                           json event) {
  return db_.write([&](Database& db) -> std::optional<json> {
    auto row = db.prepare(
        "SELECT connection_id FROM calendar_events WHERE id = ? AND user_id = ?", id, userId);
    if (!row.step()) return std::nullopt;
    event["id"] = id;
    // The connection comes from the stored row, so an edit cannot move an event to another
    // mailbox.
    event["mailboxConnectionId"] = row.text(0);
    db.prepare(
          "UPDATE calendar_events SET start_ms = ?, end_ms = ?, record = ? "
          "WHERE id = ? AND user_id = ?",
          *parseIsoTime(event["startAt"].get<std::string>()),
          *parseIsoTime(event["endAt"].get<std::string>()), event.dump(), id, userId)
        .run();
    return event;
  });
}

bool CalendarStore::remove(std::int64_t userId, const std::string& id) {
  return db_.write([&](Database& db) {
    db.prepare("DELETE FROM calendar_events WHERE id = ? AND user_id = ?", id, userId).run();
    // Read inside the same write, straight after the delete, so the count belongs to that
    // statement.
    return db.changes() > 0;
  });
}

namespace {

// Local midnight of the day `days` after the day of `nowMs`, through the C library's zone.
std::int64_t localDay(std::int64_t nowMs, int days, int hour = 0, int minute = 0) {
  std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // mktime carries days past the month's end: 30 January plus 5 is day 35, which becomes 4
  // February. Adding 24-hour steps instead would shift the hour when the clocks change.
  tm.tm_mday += days;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  // Lets mktime work out summer time for the new date; the flag copied from today could be wrong
  // there and move the result by an hour.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// Counts from Sunday as 0, as struct tm does.
int localWeekday(std::int64_t nowMs) {
  std::time_t seconds = static_cast<std::time_t>(nowMs / 1000);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return tm.tm_wday;
}

// An all-day item runs from UTC midnight of its local date to UTC midnight after its last day.
std::int64_t utcDate(std::int64_t nowMs, int days) {
  // Starts from noon, because local midnight can fall on another UTC date. At UTC+2, midnight is
  // 22:00 UTC the day before, while noon is 10:00 UTC on the same date and rounds down to the
  // right day.
  const std::int64_t local = localDay(nowMs, days, 12);
  return local / kDayMs * kDayMs;
}

}  // namespace

// Gives 40 events whatever the weekday of `nowMs`: seven in each of five weeks, then five single
// ones. Apart from `nowMs`, the times depend on the time zone of the process.
std::vector<json> sampleCalendarMonth(const std::string& connectionId, const std::string& email,
                                      std::int64_t nowMs) {
  std::vector<json> out;
  const json self = {{"email", email}, {"attendeeResponse", "organizer"}};
  const json eva = {{"email", "eva.jansen@example.com"}, {"name", "Eva Jansen"},
                    {"attendeeResponse", "accepted"}};
  const json joris = {{"email", "j.bakker@example.org"}, {"name", "Joris Bakker"},
                      {"attendeeResponse", "notResponded"}};
  int seq = 0;
  auto add = [&](std::string title, std::int64_t start, std::int64_t end, bool allDay,
                 json attendees, json extra) {
    // Ids are built from the start of the connection id and a running number, so reordering the
    // calls to `add` changes which event gets which id.
    json e = {{"id", "cal-" + connectionId.substr(0, std::min<std::size_t>(8, connectionId.size())) +
                         "-" + std::to_string(++seq)},
              {"calendarId", "primary"},
              {"title", std::move(title)},
              {"startAt", isoTime(start)},
              {"endAt", isoTime(end)},
              {"allDay", allDay},
              {"attendees", std::move(attendees)},
              {"organizer", {{"email", email}}},
              {"status", "confirmed"},
              {"visibility", "busy"},
              {"source", "manual"},
              {"mailboxConnectionId", connectionId}};
    // Comes after the defaults, so a key in `extra` would replace one set above.
    e.update(extra);
    out.push_back(std::move(e));
  };
  // From Monday of this week through four weeks on.
  const int monday = -((localWeekday(nowMs) + 6) % 7);
  // Begins a week before this Monday, so the previous week has events as well.
  for (int d = monday - 7; d < monday + 28; ++d) {
    // The second step keeps days before this Monday positive: an offset of -6 gives -6 % 7 + 7 =
    // 1, a Tuesday.
    const int weekday = ((d - monday) % 7 + 7) % 7;  // 0 = Monday
    if (weekday < 5) {
      add("Stand-up", localDay(nowMs, d, 9), localDay(nowMs, d, 9, 15), false,
          json::array({self, eva}),
          {{"conferenceUrl", "https://meet.example.com/stand-up"}, {"color", "#6366f1"}});
    }
    if (weekday == 1) {
      add("1-op-1 met Eva Jansen", localDay(nowMs, d, 12), localDay(nowMs, d, 12, 30), false,
          json::array({self, eva}), {{"location", "Kamer 2.14"}});
    }
    if (weekday == 3) {
      add("Klantgesprek Noordlicht", localDay(nowMs, d, 14), localDay(nowMs, d, 15), false,
          json::array({self, joris}), {{"location", "Noordlicht, Utrecht"}, {"color", "#f97316"}});
    }
  }
  add("Focusdag", utcDate(nowMs, monday + 9), utcDate(nowMs, monday + 10), true,
      json::array({self}), {{"description", "Geen vergaderingen: schrijven aan het plan."}});
  add("Teamuitje", utcDate(nowMs, monday + 4), utcDate(nowMs, monday + 5), true,
      json::array({self, eva}), {{"location", "Amsterdamse Bos"}, {"color", "#22c55e"}});
  // The end is exclusive: from Friday of the third week up to Wednesday, so the last day off is
  // Tuesday, monday + 22.
  add("Vakantie", utcDate(nowMs, monday + 18), utcDate(nowMs, monday + 23), true,
      json::array({self}), {{"description", "Afwezig; mail wordt na terugkomst beantwoord."}});
  add("Nachtelijke release", localDay(nowMs, monday + 2, 22, 30), localDay(nowMs, monday + 3, 1, 30),
      false, json::array({self}), {{"description", "Onderhoudsvenster van de productieomgeving."}});
  // 10:00 in New York, whatever that is here.
  const std::int64_t nyDay = utcDate(nowMs, monday + 1);
  // 15:00 UTC is 10:00 at UTC−5. The offset is fixed and does not follow summer time.
  add("Call met team New York (10:00 EST)", nyDay + 15 * kHourMs, nyDay + 16 * kHourMs, false,
      json::array({self, {{"email", "sam.lee@example.com"}, {"name", "Sam Lee"}}}),
      {{"conferenceUrl", "https://meet.example.com/new-york"},
       {"description", "Tijd van de collega's in New York: 10:00–11:00 (UTC−5)."}});
  return out;
}

}  // namespace tarvel::ls
