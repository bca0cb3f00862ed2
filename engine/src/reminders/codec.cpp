/*
 * Builds the shapes that describe a reminder and its state to the bridge; functions.cpp uses them
 * to declare arguments and results. stateShape is nested in reminderShape and also serves alone
 * for a target state.
 */
#include "codec.hpp"

namespace tarvel::reminders::detail {

namespace b = tarvel::bridge;

// These names must match isState and the transition table in reminders.cpp; a state added in one
// place only would be refused by the others.
b::Shape stateShape() {
  return b::listed(
             {"pending", "returned", "cancelled-replied", "cancelled-user", "cancelled-deleted"})
      .named("ReminderState");
}

b::Shape reminderShape() {
  // Text or null, for fields without a value yet. storedFields fills four of them with null when a
  // stored copy lacks them.
  const b::Shape text = b::string().orNull();
  return b::object({{"id", b::string()},
                    {"targetType", b::string()},
                    {"targetId", b::string()},
                    {"returnAt", b::string()},
                    {"condition", b::string()},
                    {"source", b::string()},
                    b::opt("confidence", b::number()),
                    {"createdAt", b::string()},
                    b::opt("updatedAt", b::string()),
                    {"cancelledAt", text},
                    {"cancelReason", text},
                    {"autoDraftId", text},
                    {"reminderText", text},
                    {"state", stateShape()},
                    b::opt("autoReason", text),
                    b::opt("autoMethod", text),
                    b::opt("autoFeedback", b::listed({"accurate", "not-needed"}).orNull()),
                    b::opt("awaitedRecipientEmail", text),
                    b::opt("followUpSentCount", b::integer()),
                    b::opt("lastFollowUpSentAt", text)})
      .named("Reminder");
}

}  // namespace tarvel::reminders::detail
