/*
 * Reads iCalendar text in two independent ways: readIcsComponents builds a tree of blocks with
 * their properties, and readCalendarForDisplay makes a flat list of events ready to show. Both
 * drop a byte order mark, pass the bytes through validUtf8 and unfold the text before they walk it
 * line by line, because one property may be spread over several physical lines. Both use
 * valueColon to find where a value starts and give up with tooMany once their count passes
 * kMaxCalendarItems. The tree keeps text escapes in its values, while the flat list resolves them
 * through kProperties.
 */
#include "tarvel/files/ics.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "file_errors.hpp"
#include "tarvel/files/charset.hpp"
#include "tarvel/files/limits.hpp"

namespace tarvel::files {
namespace {

// An empty string also passes, so calendarTimeText checks the length before it relies on this.
bool digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string upper(std::string_view s) {
  std::string out(s);
  // Only a to z change (97 - 32 = 65, 'A'); the bytes of multi-byte UTF-8 characters fall outside
  // that range and stay intact.
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return out;
}

// A line break followed by a space or tab is removed: the lines join directly.
std::string unfold(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // At a CRLF pair nl is the index of the '\n', otherwise it is i itself, so the test below
    // covers both line endings. In "AB\r\n C" at i = 2, nl is 3 and s[4] is the space; i becomes
    // 4, the loop moves on to C, and the result is "ABC".
    const std::size_t nl = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n' ? i + 1 : i;
    if (s[nl] == '\n' && nl + 1 < s.size() && (s[nl + 1] == ' ' || s[nl + 1] == '\t')) {
      // Exactly one space or tab goes with the break; further blanks belong to the content and are
      // kept.
      i = nl + 1;
      continue;
    }
    out += s[i];
  }
  return out;
}


std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash before any other character, or at the very end, is kept as it stands.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[i + 1];
      if (n == 'n' || n == 'N' || n == ',' || n == ';' || n == '\\') {
        out += n == 'n' || n == 'N' ? '\n' : n;
        // Both characters are consumed together, so an escaped backslash cannot start a second
        // escape: two backslashes and an n give one backslash and an n, not a line break.
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string withoutMailto(std::string_view s) {
  // The scheme is matched in any case, and a value without it is returned unchanged.
  if (s.size() >= 7 && upper(s.substr(0, 7)) == "MAILTO:") s.remove_prefix(7);
  return std::string(s);
}

// The colon that ends the property name and parameters: the first one outside double quotes,
// since a parameter such as CN="Jansen: sales" may hold one.
std::size_t valueColon(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A quote that is never closed hides the colons after it; the result is then npos and both
    // readers skip the line.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

std::string asWritten(std::string_view s) { return std::string(s); }
// The table needs a function of exactly one argument. calendarTimeText takes two, and a default
// argument is not part of a function pointer's type.
std::string endTime(std::string_view s) { return calendarTimeText(s); }

// The properties shown as they are read; DTSTART and ATTENDEE have their own rules.
struct Property {
  std::string_view name;
  // A pointer to member, so one table serves every event: the reader applies it to the current one
  // with e.*p.field.
  std::string CalendarEvent::*field;
  std::string (*read)(std::string_view);
};
const Property kProperties[] = {
    {"SUMMARY", &CalendarEvent::title, unescape},
    {"DESCRIPTION", &CalendarEvent::description, unescape},
    {"LOCATION", &CalendarEvent::location, unescape},
    {"ORGANIZER", &CalendarEvent::organizer, withoutMailto},
    {"RRULE", &CalendarEvent::rrule, asWritten},
    {"URL", &CalendarEvent::url, asWritten},
    {"STATUS", &CalendarEvent::status, asWritten},
    {"DTEND", &CalendarEvent::end, endTime},
};

Error tooMany() {
  return Error{"too_many_events", "Dit agendabestand heeft meer dan " +
                                      std::to_string(kMaxCalendarItems) +
                                      " afspraken en genodigden en wordt niet getoond."};
}

// Splits at `sep` outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == sep && !quoted) {
      parts.push_back(s.substr(from, i - from));
      from = i + 1;
    }
  }
  // The last stretch is added even when empty, so the result has at least one part and contentLine
  // may use head[0] without a check. The parts are views into s and live no longer than its text.
  parts.push_back(s.substr(from));
  return parts;
}

// The trailing '\r' matters for BEGIN and END values, which still carry it when the file uses
// CRLF.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// The colon must be an index found by valueColon. Names are stored in upper case, which the
// lookups by key depend on; the value is copied untouched.
IcsProperty contentLine(std::string_view line, std::size_t colon) {
  IcsProperty p;
  const auto head = splitOutsideQuotes(line.substr(0, colon), ';');
  p.name = upper(trimmed(head[0]));
  for (std::size_t i = 1; i < head.size(); ++i) {
    const std::size_t eq = head[i].find('=');
    // A parameter without '=' is dropped.
    if (eq == std::string_view::npos) continue;
    std::string v = trimmed(head[i].substr(eq + 1));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // CN="Jansen: sales" is stored as CN with the value Jansen: sales.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    p.params.emplace_back(upper(trimmed(head[i].substr(0, eq))), std::move(v));
  }
  p.value = std::string(line.substr(colon + 1));
  return p;
}

Error notIcs() {
  return Error{"not_ics", "Dit is geen iCal-agenda: er staat geen BEGIN:VCALENDAR of BEGIN:VEVENT in."};
}

}  // namespace

std::string unescapeIcsText(std::string_view s) { return unescape(s); }

// Keys are compared exactly, so pass them in upper case. The first match wins, and the pointer is
// valid only while params is left unchanged.
const std::string* IcsProperty::param(std::string_view key) const {
  for (const auto& [k, v] : params) {
    if (k == key) return &v;
  }
  return nullptr;
}

const IcsProperty* IcsComponent::property(std::string_view key) const {
  for (const auto& p : properties) {
    if (p.name == key) return &p;
  }
  return nullptr;
}

Result<std::vector<IcsComponent>> readIcsComponents(ByteView file, std::size_t maxBytes) {
  if (file.size() > maxBytes) {
    return Error{"too_large", "Deze agenda is groter dan " + std::to_string(maxBytes >> 20) +
                                  " MB en wordt niet gelezen."};
  }
  std::string_view raw(reinterpret_cast<const char*>(file.data()), file.size());
  // Left in place, the mark would become part of the first property name and the opening BEGIN
  // would not be recognised.
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  const std::string text = unfold(validUtf8(raw));

  std::vector<IcsComponent> top;
  // Open blocks, innermost last; a block is moved into its parent when it ends.
  std::vector<IcsComponent> open;
  std::size_t components = 0;
  bool calendarSeen = false;
  auto close = [&] {
    // The block is taken off the stack before it is stored, so that open.back() is by then its
    // parent.
    IcsComponent done = std::move(open.back());
    open.pop_back();
    (open.empty() ? top : open.back().children).push_back(std::move(done));
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    const std::size_t colon = valueColon(line);
    if (colon == std::string_view::npos || colon == 0) continue;
    IcsProperty p = contentLine(line, colon);
    if (p.name == "BEGIN") {
      const std::string name = upper(trimmed(p.value));
      // Either name is enough, so a bare event without a surrounding calendar is accepted.
      if (name == "VCALENDAR" || name == "VEVENT") calendarSeen = true;
      // Blocks of every name and depth count, which also bounds how deep the tree can get.
      if (++components > kMaxCalendarItems) return tooMany();
      open.push_back(IcsComponent{name, {}, {}});
    } else if (p.name == "END") {
      const std::string name = upper(trimmed(p.value));
      // An END that matches no open block is ignored; one that matches an outer block closes the
      // blocks left open inside it.
      auto it = std::find_if(open.rbegin(), open.rend(),
                             [&](const IcsComponent& c) { return c.name == name; });
      if (it == open.rend()) continue;
      // The number of open blocks up to and including the match. With VCALENDAR, VEVENT and VALARM
      // open, END:VEVENT gives 2, so VALARM and then VEVENT close and VCALENDAR stays open.
      const auto depth = static_cast<std::size_t>(std::distance(it, open.rend()));
      while (open.size() >= depth) close();
    } else if (!open.empty()) {
      // Lines are split at '\n' alone, so a CRLF file leaves one '\r' on the value.
      if (!p.value.empty() && p.value.back() == '\r') p.value.pop_back();
      open.back().properties.push_back(std::move(p));
    }
  }
  while (!open.empty()) close();
  if (!calendarSeen) return notIcs();
  return top;
}

std::string calendarTimeText(std::string_view v, bool* date) {
  // Set before any return, so the caller's flag never keeps an older answer.
  if (date) *date = false;
  if (v.size() == 8 && digits(v)) {
    if (date) *date = true;
    return std::string(v.substr(6, 2)) + "-" + std::string(v.substr(4, 2)) + "-" +
           std::string(v.substr(0, 4));
  }
  const bool utc = v.size() == 16 && v.back() == 'Z';
  // The length test comes first and makes v[8] and the substrings valid. YYYYMMDDTHHMMSSZ has 16
  // characters and becomes "DD-MM-YYYY HH:MM UTC"; without the Z it has 15 and gets no suffix.
  // Seconds are dropped.
  if ((v.size() == 15 || utc) && digits(v.substr(0, 8)) && v[8] == 'T' && digits(v.substr(9, 6))) {
    return std::string(v.substr(6, 2)) + "-" + std::string(v.substr(4, 2)) + "-" +
           std::string(v.substr(0, 4)) + " " + std::string(v.substr(9, 2)) + ":" +
           std::string(v.substr(11, 2)) + (utc ? " UTC" : "");
  }
  // Any other form is shown as it was written.
  return std::string(v);
}

Result<std::vector<CalendarEvent>> readCalendarForDisplay(ByteView file) {
  if (file.size() > kMaxFileBytes) return detail::fileTooLarge();
  std::string_view raw(reinterpret_cast<const char*>(file.data()), file.size());
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  const std::string text = unfold(validUtf8(raw));

  std::vector<CalendarEvent> events;
  std::optional<CalendarEvent> event;
  std::size_t items = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "BEGIN:VEVENT") {
      // Events and attendees share this one count.
      if (++items > kMaxCalendarItems) return tooMany();
      event.emplace();
      continue;
    }
    if (line == "END:VEVENT") {
      if (event) events.push_back(std::move(*event));
      // After the move the optional still holds an emptied event; without the reset, lines between
      // two events would be read into it.
      event.reset();
      continue;
    }
    if (!event) continue;
    const std::size_t colon = valueColon(line);
    if (colon == std::string_view::npos) continue;
    // The name ends at the first semicolon or at the colon, whichever comes first; without a
    // semicolon find gives npos and min picks the colon.
    const std::string name = upper(line.substr(0, std::min(colon, line.find(';'))));
    const std::string_view value = line.substr(colon + 1);
    CalendarEvent& e = *event;
    if (name == "ATTENDEE") {
      if (++items > kMaxCalendarItems) return tooMany();
      e.attendees.push_back(withoutMailto(value));
    } else if (name == "DTSTART") {
      // Only the start decides allDay; endTime passes no flag, so DTEND leaves it alone.
      e.start = calendarTimeText(value, &e.allDay);
    } else {
      for (const auto& p : kProperties) {
        if (name == p.name) e.*p.field = p.read(value);
      }
    }
  }
  return events;
}

}  // namespace tarvel::files
