/*
 * Sorts reminders into list views and picks the one a thread's row shows. A view name becomes a
 * View, indexByThread gathers the reminders of each thread, reminderToShow keeps those that
 * qualify for the view and takes the earliest return, and lane turns a reminder's age into a text
 * and tone. Whatever the view, only pending and returned reminders qualify.
 */
#include "tarvel/list/reminders.hpp"

#include <algorithm>

namespace tarvel::list {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

bool active(const Reminder& r) { return r.state == "pending" || r.state == "returned"; }

}  // namespace

View viewOf(std::string_view view) {
  if (view == "inbox") return View::Inbox;
  if (view == "outlook-inbox-subfolders") return View::OutlookSubfolders;
  if (view == "sent") return View::Sent;
  if (view == "drafts") return View::Drafts;
  if (view == "reminders") return View::Reminders;
  if (view == "reminders-waiting") return View::Waiting;
  return View::Other;
}

bool isReminderView(View v) { return v == View::Reminders || v == View::Waiting; }

// A returned automatic reminder is both mine and waiting, so it qualifies in both views; while
// pending it is only waiting.
bool isMine(const Reminder& r) {
  return active(r) && (r.source != "auto" || r.state == "returned");
}

bool isWaiting(const Reminder& r) { return r.source == "auto" && active(r); }

bool isSnooze(const Reminder& r) { return r.source == "manual" && r.state == "pending"; }

bool qualifies(const Reminder& r, View view) {
  if (view == View::Reminders) return isMine(r);
  if (view == View::Waiting) return isWaiting(r);
  return active(r);
}

// The index holds pointers into the given vector, which must outlive it and not be resized
// meanwhile.
ReminderIndex indexByThread(const std::vector<Reminder>& reminders) {
  ReminderIndex index;
  for (const auto& r : reminders) {
    if (r.targetType == "thread") index[r.targetId].push_back(&r);
  }
  return index;
}

// Null when none qualifies; on equal return times the first in the list stays.
const Reminder* reminderToShow(const std::vector<const Reminder*>& reminders, View view) {
  const Reminder* best = nullptr;
  for (const Reminder* r : reminders) {
    if (!qualifies(*r, view)) continue;
    // ISO texts in one form compare as their times; an unreadable one sorts by its text.
    if (best == nullptr || r->returnAt < best->returnAt) best = r;
  }
  return best;
}

Lane lane(const Reminder& r, std::int64_t now, std::int64_t warnDays, std::int64_t urgentDays) {
  Lane out;
  // A creation time ahead of now counts as 0 days, and part days are dropped: 47 hours gives 1.
  if (r.createdAtMs) out.days = std::max<std::int64_t>(0, (now - *r.createdAtMs) / kDayMs);
  const std::string d = std::to_string(out.days);
  if (out.days >= urgentDays) {
    out.text = d + "d open";
    out.tone = Tone::Urgent;
  } else if (out.days >= warnDays) {
    out.text = d + "d open";
    out.tone = Tone::Warn;
  } else {
    out.text = out.days == 0 ? "nieuw" : d + "d";
  }
  return out;
}

}  // namespace tarvel::list
