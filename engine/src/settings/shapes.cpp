/*
 * Declares the form of the preference record, and of some values used around it, as bridge shapes.
 * settingsShape puts the record together from section builders; account, ai and integrations stay
 * local, while the builders named in shapes.hpp can also be used by themselves. The shapes give
 * field names, types and word lists, while limits such as hour ranges are kept by the functions in
 * rules.cpp. No state is held, and a call builds its shape anew.
 */
#include "shapes.hpp"

namespace tarvel::settings::detail {

namespace b = tarvel::bridge;
using b::boolean;
using b::integer;
using b::listed;
using b::number;
using b::object;
using b::opt;
using b::string;

// These are the three fields addCategory in rules.cpp writes, so a field added here has to be
// filled there too.
b::Shape categoryShape() {
  return object({{"id", string()}, {"name", string()}, {"color", string()}}).named("Category");
}

// The two waiting counts are plain integers here, and the shape does not express that urgent may
// not be lower than warn. The WaitingDays functions in rules.cpp keep such a pair in order.
b::Shape remindersShape() {
  return object({{"defaultCondition", listed({"ifNoReply", "always"})},
                 {"followUpDays", integer()},
                 {"triggerLoopSeconds", integer()},
                 {"waitingSortByUrgency", boolean()},
                 {"waitingWarnDays", integer()},
                 {"waitingUrgentDays", integer()},
                 // "merged" or a mailbox connection id
                 {"mailboxScope", string()}})
      .named("ReminderSettings");
}

// cacheSummariesDays is a whole number, so a count held as text has to be converted first, as
// clampCacheDays does when it turns "30" into 30.
b::Shape privacyShape() {
  return object({{"zeroDayRetention", boolean()},
                 {"trainStyleProfile", boolean()},
                 {"cacheSummariesDays", integer()},
                 {"externalAiProviderAllowed", boolean()},
                 {"blockTrackingPixels", boolean()},
                 {"warnOnReplyAll", boolean()},
                 {"attachmentCardPreview", listed({"icon", "preview", "blurred"})},
                 {"pgpEncryption", boolean()},
                 {"pgpKeyImported", boolean()}})
      .named("PrivacySettings");
}

// These are the keys of settingsShape without locale and version, which are single values. A new
// section has to be added in both places, and sectionDefault must know it too, or resetSection
// answers kUnknownSection.
b::Shape sectionShape() {
  return listed({"account", "compose", "ai", "reminders", "categories", "appearance", "calendar",
                 "privacy", "notifications", "integrations", "audio"})
      .named("SettingsSection");
}

// settingsShape calls this for its appearance section, so the two words are listed in one place.
b::Shape densityShape() { return listed({"comfortable", "compact"}).named("Density"); }

// The keys must equal those accentTokens in rules.cpp returns. The values are strings because they
// mix two notations: for #ef4444, hover is #d23c3c and soft is rgba(239, 68, 68, 0.18).
b::Shape accentTokensShape() {
  return object({{"accent", string()},
                 {"accent-hover", string()},
                 {"accent-deep", string()},
                 {"accent-soft", string()},
                 {"accent-faint", string()},
                 {"accent-glow", string()}})
      .named("AccentTokens");
}

namespace {

b::Shape account() {
  const b::Shape signature =
      object({{"id", string()}, {"name", string()}, {"body", string()}}).open().named("Signature");
  // defaultSignatureIdByMailbox is the one field of the record declared with opt(), so code that
  // reads it must cope with its absence.
  return object({{"displayName", string()},
                 {"email", string()},
                 {"signature", string()},
                 {"signatures", b::array(signature)},
                 {"defaultSignatureId", string()},
                 opt("defaultSignatureIdByMailbox", b::record(string()))});
}

// confidenceThreshold is a number() where the record's other numeric fields are integer(), so it
// can hold a fraction. The tone and length words are values in the data, not labels: changing one
// here puts records that hold the old word outside the list.
b::Shape ai() {
  return object({{"autoSummarize", boolean()},
                 {"instantReply", boolean()},
                 {"autoDrafts", boolean()},
                 {"autoReminders", listed({"off", "external", "ai-detect", "all"})},
                 {"autoLabels", boolean()},
                 {"confidenceThreshold", number()},
                 {"showAiExplanations", boolean()},
                 {"voiceModeEnabled", boolean()},
                 {"writingTone", listed({"formeel", "zakelijk", "vriendelijk", "informeel"})},
                 {"writingLength", listed({"kort", "middel", "lang", "uitgebreid"})},
                 {"awaitingReplyLearning", boolean()},
                 {"suggestFollowUpNudge", boolean()}});
}

// The provider fields are free strings, so another provider name needs no change here. The entries
// of icalFeeds are any(), which leaves their form undeclared.
b::Shape integrations() {
  return object({{"slackEnabled", boolean()},
                 {"slackChannel", string()},
                 {"slackWebhookUrl", string()},
                 {"taskProvider", string()},
                 {"taskProviderApiKey", string()},
                 {"linearApiKey", string()},
                 {"linearTeamId", string()},
                 {"mailScheduleDestination", string()},
                 {"icalFeeds", b::array(b::any())},
                 {"crmProvider", string()},
                 {"crmApiKey", string()},
                 {"teamInboxEnabled", boolean()},
                 {"teamInboxAddress", string()},
                 {"realProvider", string()}});
}

}  // namespace

// theme holds the choice, "system" included, and resolveTheme turns it into light or dark.
// undoSendMs counts milliseconds, which roundUndoSendMs gives as whole seconds, such as 5000. An
// end hour may be 24, as setEndHour allows, so code reading it must not expect 23 as the highest.
b::Shape settingsShape() {
  return object({{"account", account()},
                 {"compose", object({{"undoSendMs", integer()},
                                     {"defaultFrom", string()},
                                     {"smartCompose", boolean()},
                                     {"defaultMeetingMinutes", integer()}})},
                 {"ai", ai()},
                 {"reminders", remindersShape()},
                 {"categories", b::array(categoryShape())},
                 {"appearance",
                  object({{"theme", listed({"system", "light", "dark"}).named("ThemeSetting")},
                          {"density", densityShape()},
                          {"accentColor", string()},
                          {"sidebarCollapsed", boolean()}})},
                 {"calendar", object({{"viewMode", listed({"day", "workweek", "week"})},
                                      {"weekStartsOn", integer()},
                                      // weekday numbers, 0 = Sunday, ascending
                                      {"workdays", b::array(integer())},
                                      {"dayStartHour", integer()},
                                      {"dayEndHour", integer()},
                                      {"eventColorById", b::record(string())},
                                      {"agendaScope", string()}})},
                 {"privacy", privacyShape()},
                 {"notifications", object({{"enabled", boolean()},
                                           {"level", listed({"all", "workHours", "vip", "none"})},
                                           {"unreadBadge", boolean()},
                                           {"workStartHour", integer()},
                                           {"workEndHour", integer()},
                                           {"focusMode", boolean()}})},
                 {"integrations", integrations()},
                 {"audio",
                  object({{"send", boolean()}, {"receive", boolean()}, {"reminder", boolean()}})},
                 {"locale", listed({"nl", "en"}).named("Language")},
                 {"version", integer()}})
      .named("Settings");
}

}  // namespace tarvel::settings::detail
