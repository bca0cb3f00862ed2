/*
 * Builds Dutch text for meetings and for the follow-up picker, along with default meeting times
 * and a Meet-style link. Epoch milliseconds pass through localTm, and longDate, clock and sameDay
 * format or compare the result. meetingRange joins those pieces, and invitationText puts the range
 * in a message with title, link, place and attendees. The functions share no mutable state, so
 * they can be called in any order.
 */
#include "tarvel/compose/meeting.hpp"

#include <ctime>

#include "tarvel/text/utf.hpp"
#include "tarvel/time/local.hpp"

namespace tarvel::compose {
namespace {

constexpr std::string_view kMeetLetters = "abcdefghjkmnpqrstvwxyz";

constexpr const char* kWeekdays[] = {"zondag",    "maandag", "dinsdag", "woensdag",
                                     "donderdag", "vrijdag", "zaterdag"};
constexpr const char* kMonths[] = {"januari", "februari", "maart",     "april",
                                   "mei",     "juni",     "juli",      "augustus",
                                   "september", "oktober", "november", "december"};

// Division rounds down instead of toward zero, so -1 ms lands in second -1 rather than second 0.
// If the conversion fails, the zeroed result prints as zondag 0 januari 1900, 00:00.
std::tm localTm(std::int64_t ms) {
  const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) tm = std::tm{};
  return tm;
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string longDate(const std::tm& t) {
  return std::string(kWeekdays[t.tm_wday % 7]) + " " + std::to_string(t.tm_mday) + " " +
         kMonths[t.tm_mon % 12] + " " + std::to_string(t.tm_year + 1900);
}
std::string clock(const std::tm& t) { return two(t.tm_hour) + ":" + two(t.tm_min); }
bool sameDay(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

}  // namespace

std::string meetLink(const std::vector<std::int64_t>& picks) {
  std::string code;
  for (std::size_t i = 0; i < 10; ++i) {
    // Hyphens before positions 3 and 7 split the ten letters into groups of 3, 4 and 3.
    if (i == 3 || i == 7) code.push_back('-');
    const std::int64_t pick = i < picks.size() ? picks[i] : 0;
    const auto n = static_cast<std::int64_t>(kMeetLetters.size());
    // The second addition of n keeps a negative pick in range: with 22 letters, -1 % 22 is -1,
    // which becomes 21 and picks 'z'. A missing pick counts as 0 and gives 'a'.
    code.push_back(kMeetLetters[static_cast<std::size_t>(((pick % n) + n) % n)]);
  }
  return "https://meet.google.com/" + code;
}

std::string meetingRange(std::int64_t start, std::int64_t end) {
  const std::tm a = localTm(start);
  const std::tm b = localTm(end);
  if (sameDay(a, b)) {
    // Compared at minute precision, so a start and end within the same minute show the date alone.
    if (clock(a) == clock(b)) return longDate(a);
    return longDate(a) + ", " + clock(a) + "\u2013" + clock(b);
  }
  return longDate(a) + ", " + clock(a) + " t/m " + longDate(b) + ", " + clock(b);
}

std::string invitationText(const Meeting& m) {
  std::string out = "\u2014 Uitnodiging \u2014\n\U0001F4C5 " + m.title + "\n\U0001F550 " +
                    meetingRange(m.start, m.end);
  if (m.videoLink && !m.videoLink->empty()) out += "\n\U0001F3A5 " + *m.videoLink;
  if (m.location && !text::trim(*m.location).empty()) out += "\n\U0001F4CD " + *m.location;
  if (!m.attendees.empty()) {
    out += "\n\U0001F465 ";
    for (std::size_t i = 0; i < m.attendees.size(); ++i) {
      const Contact& c = m.attendees[i];
      if (i > 0) out += ", ";
      out += c.name && !text::trim(*c.name).empty() ? *c.name : c.email;
    }
  }
  return out;
}

std::pair<std::int64_t, std::int64_t> defaultMeetingTimes(std::int64_t now) {
  // Without a value from localDayAt, the start falls back to exactly 24 hours after now.
  const std::int64_t start = time::localDayAt(now, 1, 10, 0).value_or(now + 86'400'000);
  return {start, start + 30 * 60'000};
}

FollowUpPicker followUpPicker(std::optional<int> choice, int defaultDays, bool detailed) {
  FollowUpPicker out;
  const std::string d = std::to_string(defaultDays);
  // Zero or less means no follow-up, while an unset choice means the default; the two must stay
  // distinct.
  if (choice && *choice <= 0) {
    out.button = "Geen";
    out.ariaLabel = "Geen follow-up";
  } else if (choice) {
    out.button = std::to_string(*choice) + "d";
    out.ariaLabel = "Follow-up: " + std::to_string(*choice) + " dagen";
  } else {
    out.button = d + "d";
    out.ariaLabel = "Follow-up: standaard " + d + " dagen";
  }
  out.options.push_back(
      {"default", "Standaard (" + d + "d)", detailed ? "volg je instellingen" : ""});
  std::vector<int> days{1, 2, 3, 5, 7};
  if (detailed) days.push_back(14);
  for (int n : days) {
    const std::string count = std::to_string(n);
    std::string label = detailed ? count + (n == 1 ? " dag" : " dagen") : count + "d";
    std::string hint;
    if (detailed) hint = n <= 2 ? "vrij snel terug" : n <= 5 ? "normaal" : "lange termijn";
    out.options.push_back({count, std::move(label), std::move(hint)});
  }
  out.options.push_back(
      {"none", "Geen follow-up", detailed ? "geen reminder voor deze mail" : ""});
  return out;
}

}  // namespace tarvel::compose
