#pragma once
// A meeting inserted into a mail, and the composer's follow-up picker.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/compose/recipients.hpp"

namespace tarvel::compose {

// The video address from ten picks (each taken modulo the 22 letters): three, four, three.
std::string meetLink(const std::vector<std::int64_t>& picks);

struct Meeting {
  std::string title;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::optional<std::string> videoLink;
  std::optional<std::string> location;
  std::vector<Contact> attendees;
};
// "dinsdag 15 december 2026, 10:00–10:30", or across days "… t/m …", in local time.
std::string meetingRange(std::int64_t start, std::int64_t end);
std::string invitationText(const Meeting& meeting);
// The form's default times: tomorrow 10:00 to 10:30 local time.
std::pair<std::int64_t, std::int64_t> defaultMeetingTimes(std::int64_t now);

// A follow-up choice: nothing means the default, 0 means none, otherwise days.
struct FollowUpOption {
  std::string value;  // "default", "none" or the number of days
  std::string label;
  std::string hint;  // the detailed menu's hint; empty in the short one
};
struct FollowUpPicker {
  std::string button;
  std::string ariaLabel;
  std::vector<FollowUpOption> options;
};
FollowUpPicker followUpPicker(std::optional<int> choice, int defaultDays, bool detailed);

}  // namespace tarvel::compose
