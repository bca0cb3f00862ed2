#pragma once
// Reminders as the thread list sees them: which class a reminder belongs to, which one a row
// shows, and the ageing lane of an automatic one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvel::list {

// The fields of a Reminder record the list reads.
struct Reminder {
  std::string targetId;
  std::string targetType = "thread";
  std::string state;
  std::string source;
  std::string returnAt;
  std::optional<std::int64_t> returnAtMs;  // none when the time cannot be read
  std::optional<std::int64_t> createdAtMs;
  std::optional<std::string> reminderText;
  std::optional<std::string> autoReason;
  std::optional<std::string> awaitedRecipientEmail;
  std::int64_t followUpSentCount = 0;
};

enum class View { Inbox, OutlookSubfolders, Sent, Drafts, Reminders, Waiting, Other };
View viewOf(std::string_view view);
bool isReminderView(View v);

// Active (pending or returned) and not automatic, or returned.
bool isMine(const Reminder& r);
// Automatic and active.
bool isWaiting(const Reminder& r);
// A manual reminder still pending: the thread is out of the inbox until it returns.
bool isSnooze(const Reminder& r);
// Mine in "reminders", waiting in "reminders-waiting", active elsewhere.
bool qualifies(const Reminder& r, View view);

// The thread reminders by target id, in the order given.
using ReminderIndex = std::unordered_map<std::string, std::vector<const Reminder*>>;
ReminderIndex indexByThread(const std::vector<Reminder>& reminders);

// Among the reminders that qualify for the view, the one returning first (the first listed on a
// tie); null when none qualifies.
const Reminder* reminderToShow(const std::vector<const Reminder*>& reminders, View view);

// The ageing lane of an automatic reminder: "nieuw", "<d>d", or "<d>d open" with a warning or
// urgent tone once it has been open `warnDays` or `urgentDays` whole days.
enum class Tone { None, Warn, Urgent };
struct Lane {
  std::int64_t days = 0;
  std::string text;
  Tone tone = Tone::None;
};
Lane lane(const Reminder& r, std::int64_t now, std::int64_t warnDays, std::int64_t urgentDays);

}  // namespace tarvel::list
