#pragma once
// The calendar file display reader: the events of an .ics attachment as the viewer lists them.

#include <string>
#include <string_view>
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

// A DTSTART or DTEND value as display text; `date` tells whether it was a bare date.
std::string calendarTimeText(std::string_view value, bool* date = nullptr);

}  // namespace tarvel::files
