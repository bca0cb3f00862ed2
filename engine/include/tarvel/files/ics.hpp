#pragma once
// The calendar file display reader: the events of an .ics attachment as the viewer lists them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::files {

struct CalendarEvent {
  std::string title, start, end, location, organizer, rrule, url, status, description;
  bool allDay = false;  // DTSTART is a date without time
  std::vector<std::string> attendees;
};

// Every VEVENT of the file (read as UTF-8), its fields as display text: DTSTART and DTEND as
// DD-MM-YYYY or DD-MM-YYYY HH:MM (+ " UTC"), texts unescaped, "mailto:" dropped from people.
// Errors: too_large (file), too_many_events (past kMaxCalendarItems events and attendees).
Result<std::vector<CalendarEvent>> readCalendarForDisplay(ByteView file);

// One content line: NAME;PARAM=value;...:value, the name and parameter names in upper case,
// parameter values without their quotes (a quoted value may hold ':' or ';').
struct IcsProperty {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;
  std::string value;

  [[nodiscard]] const std::string* param(std::string_view name) const;
};

// A BEGIN/END block with its own properties and the blocks inside it.
struct IcsComponent {
  std::string name;
  std::vector<IcsProperty> properties;
  std::vector<IcsComponent> children;

  [[nodiscard]] const IcsProperty* property(std::string_view name) const;
};

// The file (read as UTF-8, lines unfolded) as its top-level components; a block left open at the
// end is closed there. Errors: too_large (past `maxBytes`), too_many_events (past
// kMaxCalendarItems components), not_ics (no VCALENDAR or VEVENT anywhere).
Result<std::vector<IcsComponent>> readIcsComponents(ByteView file, std::size_t maxBytes);

// TEXT values: \n and \N as line breaks, \, \; \\ as the character.
std::string unescapeIcsText(std::string_view value);

// A DTSTART or DTEND value as display text; `date` tells whether it was a bare date.
std::string calendarTimeText(std::string_view value, bool* date = nullptr);

}  // namespace tarvel::files
