/*
 * Holds the default settings record and turns whatever was stored into a complete record. load
 * parses the text, migrate brings an older state forward, and mergeOverDefaults lays the outcome
 * over the defaults so that missing or unreadable parts are filled. That order matters: merged
 * first, an old account would already have the default signatures, and migrateSignatures would no
 * longer carry over the user's own. The one shared value is the default record, which is built
 * once, never changed and handed out as a copy. splitCredentials stands apart and takes the
 * credentials out of a record.
 */
#include <array>
#include <utility>

#include "tarvel/settings/settings.hpp"

namespace tarvel::settings {
namespace {

// Each name must also be a key of the default record, because sectionDefault fetches it with at(),
// which throws on a missing key. `locale` and `version` are plain values, not sections, and are
// therefore absent.
const char* const kSections[] = {"account",       "compose",      "ai",       "reminders",
                                 "categories",    "appearance",   "calendar", "privacy",
                                 "notifications", "integrations", "audio"};

Json signature(const char* id, const char* name, std::string body) {
  return {{"id", id}, {"name", name}, {"body", std::move(body)}};
}

Json category(const char* id, const char* name, const char* color) {
  return {{"id", id}, {"name", name}, {"color", color}};
}

Json account() {
  return {{"displayName", "Jij"},
          {"email", kPlaceholderAddress},
          {"signature", "Met vriendelijke groet,\nJij"},
          {"signatures",
           Json::array({signature("sig-default", "Standaard", "Met vriendelijke groet,\nJij"),
                        signature("sig-kort", "Kort", "Groet,\nJij")})},
          {"defaultSignatureId", "sig-default"}};
}

Json categories() {
  return Json::array(
      {category("cat-werk", "Werk", "#14b8a6"), category("cat-klant", "Klant", "#22d3ee"),
       category("cat-persoonlijk", "Persoonlijk", "#4ade80"),
       category("cat-afstemming", "Afstemming", "#ffb454"),
       category("cat-belangrijk", "Belangrijk", "#f87171"),
       category("cat-focus", "Focus", "#a78bfa"), category("cat-todo", "Te doen", "#f97316")});
}

// The kind of each value here is a rule as well as a default: mergeOverDefaults drops a stored
// value of another kind, so turning a number into text would discard what users had saved. A field
// added here reaches old records through the merge without a migration step. The `version` at the
// end belongs to the record itself; it is not the storage version that load reads beside `state`.
Json buildDefaults() {
  return {
      {"account", account()},
      {"compose",
       {{"undoSendMs", 5000},
        {"defaultFrom", kPlaceholderAddress},
        {"smartCompose", false},
        {"defaultMeetingMinutes", 30}}},
      {"ai",
       {{"autoSummarize", true},
        {"instantReply", true},
        {"autoDrafts", false},
        {"autoReminders", "ai-detect"},
        {"autoLabels", true},
        {"confidenceThreshold", 78},
        {"showAiExplanations", true},
        {"voiceModeEnabled", true},
        {"writingTone", "vriendelijk"},
        {"writingLength", "middel"},
        {"awaitingReplyLearning", true},
        {"suggestFollowUpNudge", true}}},
      {"reminders",
       {{"defaultCondition", "ifNoReply"},
        {"followUpDays", 2},
        {"triggerLoopSeconds", 30},
        {"waitingSortByUrgency", true},
        {"waitingWarnDays", 3},
        {"waitingUrgentDays", 7},
        {"mailboxScope", "merged"}}},
      {"categories", categories()},
      {"appearance",
       {{"theme", "system"},
        {"density", "comfortable"},
        {"accentColor", "#14b8a6"},
        {"sidebarCollapsed", false}}},
      {"calendar",
       {{"viewMode", "week"},
        {"weekStartsOn", 1},
        {"workdays", {1, 2, 3, 4, 5}},
        {"dayStartHour", 0},
        {"dayEndHour", 24},
        {"eventColorById", Json::object()},
        {"agendaScope", "merged"}}},
      {"privacy",
       {{"zeroDayRetention", true},
        {"trainStyleProfile", true},
        {"cacheSummariesDays", 90},
        {"externalAiProviderAllowed", false},
        {"blockTrackingPixels", true},
        {"warnOnReplyAll", true},
        {"attachmentCardPreview", "preview"},
        {"pgpEncryption", false},
        {"pgpKeyImported", false}}},
      {"notifications",
       {{"enabled", true},
        {"level", "workHours"},
        {"unreadBadge", true},
        {"workStartHour", 9},
        {"workEndHour", 18},
        {"focusMode", false}}},
      {"integrations",
       {{"slackEnabled", false},
        {"slackChannel", "#tarvel-vip"},
        {"slackWebhookUrl", ""},
        {"taskProvider", "off"},
        {"taskProviderApiKey", ""},
        {"linearApiKey", ""},
        {"linearTeamId", ""},
        {"mailScheduleDestination", "choose"},
        {"icalFeeds", Json::array()},
        {"crmProvider", "off"},
        {"crmApiKey", ""},
        {"teamInboxEnabled", false},
        {"teamInboxAddress", ""},
        {"realProvider", "mock"}}},
      {"audio", {{"send", true}, {"receive", true}, {"reminder", true}}},
      {"locale", "nl"},
      {"version", 1},
  };
}

const Json& defaultRecord() {
  // Built on the first call and initialised once even when threads race for it. Callers get a
  // const reference, so mergeOverDefaults has to copy it before changing anything.
  static const Json record = buildDefaults();
  return record;
}

// Looks up with find, since operator[] on a missing name would add a null section.
bool hasObject(const Json& state, const char* section) {
  auto it = state.find(section);
  return it != state.end() && it->is_object();
}

// Sets each missing field of an existing section.
void fill(Json& state, const char* section,
          std::initializer_list<std::pair<const char*, Json>> fields) {
  // A missing section is left missing and gets its defaults in the merge later.
  if (!hasObject(state, section)) return;
  Json& s = state[section];
  for (const auto& [name, value] : fields) {
    // A field that holds null counts as present and is kept here; the merge then replaces it if
    // the default is of another kind.
    if (!s.contains(name)) s[name] = value;
  }
}

// Tests only for presence: a section that is there but is no object stays, and the merge puts the
// default in its place.
void addSectionIfAbsent(Json& state, const char* section) {
  if (!state.contains(section)) state[section] = defaultRecord().at(section);
}

void migrateSignatures(Json& state) {
  if (!hasObject(state, "account")) return;
  Json& account = state["account"];
  // An existing list, even an empty one, means there is nothing to convert.
  if (account.contains("signatures")) return;
  auto old = account.find("signature");
  // The single old signature becomes the body of the first entry; without a text the entry gets an
  // empty body. The default id is set along with it, so that it points at an entry that exists.
  std::string body = old != account.end() && old->is_string() ? old->get<std::string>() : "";
  account["signatures"] = Json::array({signature("sig-default", "Standaard", std::move(body))});
  account["defaultSignatureId"] = "sig-default";
}

}  // namespace

Json defaults() { return defaultRecord(); }

std::optional<Json> sectionDefault(std::string_view section) {
  for (const char* name : kSections) {
    if (section == name) return defaultRecord().at(name);
  }
  return std::nullopt;
}

// Each guard names the version that introduced the change, so a state of version 8 skips
// everything up to `v < 8` and runs from `v < 9` on. Steps run in ascending order and mostly add
// what is absent, leaving the user's choices alone. A new step belongs at the end with its own
// guard.
Json migrate(const Json& state, int version) {
  const int v = version;
  Json out = state.is_object() ? state : Json::object();
  // Unlike the filling steps, this one overwrites: hours stored before version 2 are replaced by
  // the full day, 0 to 24.
  if (v < 2 && hasObject(out, "calendar")) {
    out["calendar"]["dayStartHour"] = 0;
    out["calendar"]["dayEndHour"] = 24;
  }
  if (v < 3 && out.contains("categories") && out["categories"].is_array()) {
    Json& list = out["categories"];
    bool present = false;
    // The list is searched first so that a category already present is not added twice.
    for (const Json& c : list)
      present = present || (c.is_object() && c.value("id", "") == "cat-todo");
    if (!present) list.push_back(category("cat-todo", "Te doen", "#f97316"));
  }
  if (v < 4) fill(out, "ai", {{"writingTone", "vriendelijk"}, {"writingLength", "middel"}});
  if (v < 5) {
    migrateSignatures(out);
    fill(out, "privacy",
         {{"blockTrackingPixels", true},
          {"warnOnReplyAll", true},
          {"attachmentCardPreview", "preview"}});
    // A section added here is the full current default, so later fill steps find nothing missing
    // in it. They matter for states that already had the section.
    addSectionIfAbsent(out, "notifications");
    addSectionIfAbsent(out, "integrations");
  }
  if (v < 6) addSectionIfAbsent(out, "audio");
  if (v < 7) {
    fill(out, "privacy", {{"pgpEncryption", false}, {"pgpKeyImported", false}});
    fill(out, "integrations",
         {{"taskProviderApiKey", ""},
          {"crmApiKey", ""},
          {"teamInboxAddress", ""},
          {"crmProvider", "off"},
          {"teamInboxEnabled", false},
          {"realProvider", "mock"}});
  }
  if (v < 8) {
    fill(out, "integrations",
         {{"linearApiKey", ""}, {"linearTeamId", ""}, {"mailScheduleDestination", "choose"}});
  }
  if (v < 9) fill(out, "integrations", {{"slackWebhookUrl", ""}});
  if (v < 10) {
    fill(out, "ai", {{"awaitingReplyLearning", true}, {"suggestFollowUpNudge", true}});
    fill(out, "reminders",
         {{"waitingSortByUrgency", true}, {"waitingWarnDays", 3}, {"waitingUrgentDays", 7}});
  }
  if (v < 11) fill(out, "calendar", {{"eventColorById", Json::object()}});
  // The default account has no such field, so the merge keeps this one as an unknown field.
  if (v < 13) fill(out, "account", {{"defaultSignatureIdByMailbox", Json::object()}});
  if (v < 15) fill(out, "calendar", {{"agendaScope", "merged"}});
  // Repeats part of the step for version 5, for states of version 5 to 15 that still lack the
  // field; where it is present, nothing changes.
  if (v < 16) fill(out, "privacy", {{"attachmentCardPreview", "preview"}});
  if (v < 17) fill(out, "reminders", {{"mailboxScope", "merged"}});
  return out;
}

namespace {

// Numbers of any representation count as one kind.
bool sameKind(const Json& a, const Json& b) {
  // The JSON library keeps signed, unsigned and floating numbers as separate types. A parsed 5000
  // is unsigned while the default 5000 is signed, so comparing types alone would reject valid
  // numbers. Booleans are not numbers and do not match them.
  return a.type() == b.type() || (a.is_number() && b.is_number());
}

}  // namespace

Json mergeOverDefaults(const Json& state) {
  Json out = defaultRecord();
  if (!state.is_object()) return out;
  for (const auto& [name, value] : state.items()) {
    auto def = out.find(name);
    if (def == out.end()) {
      out[name] = value;  // a member this version does not know travels along untouched
    } else if (def->is_object()) {
      // A stored section keeps its values and gains the fields it lacks; a section that is no
      // object, or a field of another kind than its default (a number where text belongs), is
      // unreadable and falls back to its default.
      if (value.is_object()) {
        // Goes one level deep: {"undoSendMs": "x", "extra": 1} in compose keeps the default 5000,
        // gains `extra`, and leaves smartCompose at false. Nested objects and arrays are taken
        // over whole, without a check of their contents.
        for (const auto& [field, fieldValue] : value.items()) {
          auto fieldDef = def->find(field);
          if (fieldDef == def->end()) {
            (*def)[field] = fieldValue;
          } else if (sameKind(*fieldDef, fieldValue)) {
            *fieldDef = fieldValue;
          }
        }
      }
    } else if (sameKind(*def, value)) {
      *def = value;
    }
  }
  return out;
}

SplitCredentials splitCredentials(const Json& settings) {
  SplitCredentials out{settings, Json::object()};
  auto integrations = out.settings.find("integrations");
  if (integrations == out.settings.end() || !integrations->is_object()) return out;
  for (const char* field : kCredentialFields) {
    auto it = integrations->find(field);
    if (it == integrations->end()) continue;
    // Only a non-empty text is handed out as a credential, but a field that exists is blanked
    // whatever it holds, so no value stays behind in the settings. A field that is absent is not
    // created.
    if (it->is_string() && !it->get<std::string>().empty()) out.credentials[field] = *it;
    *it = "";
  }
  return out;
}

Loaded load(std::string_view text) {
  // Blank text means nothing was stored yet, so there is nothing to write back. Text that cannot
  // be read, or is no object, also gives the defaults but does ask for a rewrite.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return {defaults(), false};
  Json stored = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (stored.is_discarded() || !stored.is_object()) return {defaults(), true};
  // Has to live as long as `state`, which may refer to it; the reference avoids copying the stored
  // state.
  const Json empty = Json::object();
  auto stateIt = stored.find("state");
  const Json& state = stateIt != stored.end() ? *stateIt : empty;
  auto versionIt = stored.find("version");
  int version = 0;
  if (versionIt != stored.end() && versionIt->is_number()) {
    const double d = versionIt->get<double>();
    // Limits the value before the cast, because converting a double outside the range of int is
    // undefined: 1e10 becomes 1000000, -3 becomes 0 and 2.9 becomes 2. A missing or non-numeric
    // version stays 0, so every migration step applies.
    version = d > 1e6 ? 1000000 : d < 0 ? 0 : static_cast<int>(d);
  }
  // A state of the current version skips migration and needs no rewrite. Any other version, older
  // or newer, goes through migrate and asks for one.
  if (version == kStorageVersion) return {mergeOverDefaults(state), false};
  return {mergeOverDefaults(migrate(state, version)), true};
}

}  // namespace tarvel::settings
