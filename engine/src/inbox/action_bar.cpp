/*
 * Decides which buttons the action bar shows for a mail and in what order, as a JSON array.
 * actionBar reads the view, the draft and pin flags, the task provider and the reminder from the
 * context, and appends each button that applies; the order of the calls is the order on screen.
 * button gives the entries one common form.
 */
#include <algorithm>
#include <array>

#include "tarvel/inbox/inbox.hpp"

namespace tarvel::inbox {
namespace {

using nlohmann::json;

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The title is the tooltip if there is one, else the label with its key, as in "Reply (R)", else
// the bare label. It is built before the label is moved into the object. Optional fields are left
// out when unset.
json button(std::string_view id, std::string label, std::string_view key = {},
            std::string tooltip = {}, bool danger = false) {
  std::string title = !tooltip.empty() ? tooltip
                      : !key.empty()   ? label + " (" + std::string(key) + ")"
                                       : label;
  json b = {{"id", id}, {"label", std::move(label)}, {"title", std::move(title)}};
  if (!key.empty()) b["key"] = key;
  if (!tooltip.empty()) b["tooltip"] = std::move(tooltip);
  if (danger) b["danger"] = true;
  return b;
}

}  // namespace

// The context must be a JSON object. Missing fields take the defaults given here, so an empty
// object is treated as an unpinned mail in the inbox.
json actionBar(const json& context) {
  const std::string view = context.value("view", "inbox");
  const bool draft = context.value("localDraft", false);
  const bool pinned = context.value("pinned", false);
  const std::string taskProvider = context.value("taskProvider", "");
  // A reminder that is missing or no object leaves state and source empty, which hides the three
  // reminder-specific buttons below.
  const json reminder = context.value("reminder", json(nullptr));
  const std::string reminderState = reminder.is_object() ? reminder.value("state", "") : "";
  const std::string reminderSource = reminder.is_object() ? reminder.value("source", "") : "";
  const bool reminderActive = reminderState == "pending" || reminderState == "returned";
  const bool inInbox = view == "inbox" || view == "outlook-inbox-subfolders";
  const bool spamAllowed =
      !draft && !isOneOf(view, {"trash", "sent", "drafts", "settings", "agenda", "ask-ai"});
  const bool inSpam = view == "spam";

  json out = json::array();
  if (draft) out.push_back(button("editDraft", "Bewerk concept"));
  out.push_back(button("archive", "Mark Done", "E"));
  out.push_back(button("pin", pinned ? "Unpin" : "Pin", "P"));
  out.push_back(button("reminder", "Reminder", "H"));
  out.push_back(button("schedule", "Inplannen", "S"));
  if (inInbox && !draft) out.push_back(button("label", "Label"));
  out.push_back(button("compose", "Nieuwe mail"));
  out.push_back(button("reply", "Reply", "R"));
  out.push_back(button("forward", "Forward", "F"));
  // Both an empty provider and "off" mean that there is no task button.
  if (!taskProvider.empty() && taskProvider != "off") {
    out.push_back(button("task", "Maak taak (" + taskProvider + ")"));
  }
  // Only a pending reminder can be brought back early; one already returned can still be removed
  // by the next button.
  if (view == "reminders" && reminderSource == "manual" && reminderState == "pending") {
    out.push_back(button("returnNow", "Haal nu terug naar inbox"));
  }
  if (view == "reminders" && reminderSource == "manual" && reminderActive) {
    out.push_back(button("removeReminder", "Reminder verwijderen"));
  }
  if (view == "reminders-waiting" && reminderSource == "auto" && reminderActive) {
    out.push_back(button("unfollow", "Niet meer volgen"));
  }
  // The ids stay the same inside and outside the spam view; only the text changes. Code that
  // handles these ids must therefore look at the view itself if it needs to tell the cases apart.
  if (spamAllowed) {
    out.push_back(button(
        "spam", "Spam", {},
        inSpam ? "Bevestig als spam bij je provider (helpt het filter leren)"
               : "Markeer als spam — verplaatst naar Junk/Spam bij Outlook of Gmail (helpt het "
                 "filter leren)"));
    out.push_back(button(
        "spamNewsletter", inSpam ? "Afmelden" : "Reclame", {},
        inSpam ? "Afmelden via List-Unsubscribe (RFC one-click waar mogelijk) — blijft in spam "
                 "bij je provider"
               : "Spam + automatisch afmelden als de mail een List-Unsubscribe-link heeft "
                 "(nieuwsbrieven)"));
  }
  // Shown in each view and kept last, as the only button with the danger mark.
  out.push_back(button("trash", "Trash", "#", {}, true));
  return out;
}

}  // namespace tarvel::inbox
