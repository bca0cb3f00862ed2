/*
 * Bridges the rules of a first mail import to JSON callers. The converters at the top turn
 * arguments into the types importRound takes and its answer back into JSON. No run state is kept
 * here: the caller sends the tracker with each round and must pass the answered one to the next.
 * Two other functions pick a connection from a list and answer with its position, and the rest
 * cover the calendar step and the constants. Registration at the end pairs the functions with the
 * shapes of their arguments and results.
 */
#include "../accounts/codec.hpp"
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/import/progress.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace o = tarvel::import;

// Anything but "gmail" reads as Outlook, so a third provider would need its own case here and in
// providerLabel.
o::Provider provider(const Reader& args) {
  return args.string("provider") == "gmail" ? o::Provider::Gmail : o::Provider::Outlook;
}

// Without a connection the result is nullopt, which importRound takes as nothing done and an
// unknown total. An unusable done count becomes 0, but an unusable total must stay absent: a total
// of 0 means an empty mailbox and would finish the run.
std::optional<o::ConnectionProgress> connection(const Reader& args) {
  if (!args.has("connection")) return std::nullopt;
  const Reader c = args.object("connection");
  const Json& completedAt = c.raw("initialSyncCompletedAt");
  // Null and empty text both mean that the first sync has not completed; another value counts as
  // completed, whatever it holds.
  return o::ConnectionProgress{!completedAt.is_null() && completedAt != "",
                               wholeCount(c.raw("initialSyncMessagesDone")).value_or(0),
                               wholeCount(c.raw("initialSyncMessagesTotal"))};
}

// An absent lastProgressAt means that no progress has been seen yet; importRound then measures the
// silence from startedAt.
o::Tracker tracker(const Reader& args) {
  const Reader t = args.object("tracker");
  return {t.integer("startedAt"), t.integer("lastDone"),
          t.has("lastProgressAt") ? std::optional(t.integer("lastProgressAt")) : std::nullopt};
}

// Writes a missing lastProgressAt as an explicit null, because the tracker shape requires the
// field but allows null in it.
Json trackerJson(const o::Tracker& t) {
  return {{"startedAt", t.startedAt},
          {"lastDone", t.lastDone},
          {"lastProgressAt", t.lastProgressAt ? Json(*t.lastProgressAt) : Json(nullptr)}};
}

Json stepJson(const o::Step& step) { return {{"phase", step.phase}, {"progress", step.progress}}; }

// The reference stays valid because steps() returns a static list. An unknown name is a
// programming error, not bad input, hence the exception instead of an Error result.
const o::Step& step(std::string_view name) {
  for (const auto& s : o::steps()) {
    if (s.name == name) return s;
  }
  throw std::logic_error("no import step " + std::string(name));
}

// Keys the steps by name, so callers look them up by name and do not depend on their order.
Json constants() {
  Json steps = Json::object();
  for (const auto& s : o::steps()) steps[std::string(s.name)] = stepJson(s);
  return Json{{"pollIntervalMs", o::kPollIntervalMs}, {"importLimitMs", o::kImportLimitMs},
              {"stallLimitMs", o::kStallLimitMs},     {"donePauseMs", o::kDonePauseMs},
              {"failedPauseMs", o::kFailedPauseMs},   {"steps", std::move(steps)}};
}

// {tracker, connection?, provider, now} -> {tracker, phase, progress, stats?, finished}
Result<Json> round(const Json& json) {
  Reader args(json);
  const o::Round r =
      o::importRound(tracker(args), connection(args), provider(args), args.integer("now"));
  Json out = {{"tracker", trackerJson(r.tracker)},
              {"phase", r.phase},
              {"progress", r.progress},
              {"finished", r.finished}};
  // The field is left out when there are no counts to show, as its optional shape says; it is not
  // sent as null.
  if (r.stats) out["stats"] = *r.stats;
  return out;
}

// {connections, provider, connectionId?} -> index of the connection a run follows, or null.
Result<Json> pickConnection(const Json& json) {
  Reader args(json);
  const Json& list = args.array("connections");
  const auto id = args.optString("connectionId");
  // A given id decides alone: if no connection carries it the answer is null, without falling back
  // to the provider.
  const std::string field = id ? "id" : "provider";
  const std::string wanted = id ? *id : args.string("provider");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    // Entries that are no objects are skipped but still counted, since the answer is a position in
    // the caller's list: for [null, match] it is 1.
    if (!c.is_object()) continue;
    auto it = c.find(field);
    if (it != c.end() && it->is_string() && *it == wanted) return Json(i);
  }
  return Json(nullptr);
}

// A first import worth following again after a restart: not completed, not everything imported,
// and synced within the last two hours (or never). Times are read by the one ISO parser, so a
// time the parser refuses counts as not recent.
constexpr std::int64_t kResumeWindowMs = 2LL * 60 * 60 * 1000;

// A missing field, null and empty text count as absent. Values such as 0 or false count as
// present.
bool textPresent(const Json& c, const char* field) {
  auto it = c.find(field);
  return it != c.end() && !it->is_null() &&
         !(it->is_string() && it->get_ref<const std::string&>().empty());
}

// Works on the raw JSON record, so each field is checked for presence and type before it is read.
// The tests run from cheap to costly, with the time parsed last.
bool resumable(const Json& c, std::int64_t now) {
  if (!c.is_object() || textPresent(c, "initialSyncCompletedAt")) return false;
  auto provider = c.find("provider");
  if (provider == c.end() || !(*provider == "gmail" || *provider == "outlook")) return false;
  auto total = c.find("initialSyncMessagesTotal");
  // Only a known total above 0 can show that everything is in: 200 of 200 ends the candidacy, 150
  // of 200 does not. A missing or zero total leaves the decision to the sync time.
  if (total != c.end() && total->is_number() && total->get<double>() > 0) {
    auto done = c.find("initialSyncMessagesDone");
    // A missing or non-numeric done count is taken as 0, so the import counts as unfinished.
    const double d = done != c.end() && done->is_number() ? done->get<double>() : 0;
    if (d >= total->get<double>()) return false;
  }
  // Never synced means the import has yet to begin, so it qualifies without a time check. A value
  // that is present but not text does not.
  if (!textPresent(c, "lastSyncedAt")) return true;
  const Json& at = c["lastSyncedAt"];
  if (!at.is_string()) return false;
  auto ms = tarvel::time::parseIso(at.get_ref<const std::string&>());
  // The limit is inclusive: a sync exactly 7,200,000 ms ago still qualifies, one millisecond more
  // does not.
  return ms && now - ms.value() <= kResumeWindowMs;
}

// {connections, now} -> index of the connection whose first import to follow again, or null.
// Only the first candidate counts; without an id it cannot be followed.
Result<Json> resumableConnection(const Json& json) {
  Reader args(json);
  const Json& list = args.array("connections");
  const std::int64_t now = args.integer("now");
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!resumable(list[i], now)) continue;
    auto id = list[i].find("id");
    return id != list[i].end() && id->is_string() && !id->get_ref<const std::string&>().empty()
               ? Json(i)
               : Json(nullptr);
  }
  return Json(nullptr);
}

// {now} -> {start, end}
Result<Json> calendarWindow(const Json& json) {
  auto window = o::calendarWindow(Reader(json).integer("now"));
  // A time the calendar cannot represent is passed on as the error from the import rules.
  if (!window) return window.error();
  return Json{{"start", window.value().start}, {"end", window.value().end}};
}

// {body} -> the step after the calendar answered; a body that is no list counts as none.
Result<Json> calendarDone(const Json& json) {
  const Json& body = Reader(json).raw("body");
  Json out = stepJson(step("calendarDone"));
  out["stats"] = o::calendarStats(body.is_array() ? static_cast<std::int64_t>(body.size()) : 0);
  return out;
}

Json providerLabels() {
  return {{"gmail", o::providerLabel(o::Provider::Gmail)},
          {"outlook", o::providerLabel(o::Provider::Outlook)}};
}

}  // namespace

// Called to fill the registry; constants() and providerLabels() are evaluated here, once per
// registration, while the functions run on each call.
void registerImportFunctions(Registry& r) {
  using accounts::detail::providerShape;
  const Shape stepShape =
      object({{"phase", string()}, {"progress", integer()}}).named("ImportStep");
  // Inside this function the name hides the converter function tracker, and connection below does
  // the same. The shape serves as both argument and result of import.round, so an answered tracker
  // fits the next call unchanged.
  const Shape tracker = object({{"startedAt", integer()},
                                {"lastDone", integer()},
                                {"lastProgressAt", integer().orNull()}})
                            .named("ImportTracker");
  // The fields of a service connection the rules read; counts that are no whole number >= 0
  // count as absent.
  const Shape connection =
      object({opt("id", string()), opt("provider", string()), opt("initialSyncCompletedAt", any()),
              opt("initialSyncMessagesDone", any()), opt("initialSyncMessagesTotal", any()),
              opt("lastSyncedAt", any())})
          .named("ImportConnection");
  // These names repeat the list in steps(). constants() emits whatever that list holds, so a step
  // added or renamed there must be changed here as well.
  Shape steps = object({{"sync", stepShape},
                        {"updated", stepShape},
                        {"calendar", stepShape},
                        {"calendarDone", stepShape},
                        {"calendarFailed", stepShape},
                        {"cache", stepShape},
                        {"done", stepShape},
                        {"failed", stepShape}});
  r.addConstant("importRun",
                "poll interval, time limits, pauses and the fixed steps of a first import",
                object({{"pollIntervalMs", integer()},
                        {"importLimitMs", integer()},
                        {"stallLimitMs", integer()},
                        {"donePauseMs", integer()},
                        {"failedPauseMs", integer()},
                        {"steps", steps}})
                    .named("ImportConstants"),
                constants());
  r.addConstant("providerLabels", "the name each mail provider is shown by",
                object({{"gmail", string()}, {"outlook", string()}}), providerLabels());
  r.add("import.round",
        {"one poll of the first import; `connection` is the service's record (absent when not "
         "listed); pass the answered tracker to the next round",
         object({{"tracker", tracker},
                 opt("connection", connection),
                 {"provider", providerShape()},
                 {"now", integer()}}),
         stepShape.with({{"tracker", tracker}, opt("stats", string()), {"finished", boolean()}})
             .named("ImportRound")},
        round);
  r.add("import.pickConnection",
        {"position of the connection a run follows: the given id, else the first of the provider",
         object({{"connections", array(connection.orNull())},
                 {"provider", providerShape()},
                 opt("connectionId", string())}),
         integer().orNull()},
        pickConnection);
  r.add("import.resumableConnection",
        {"position of the first unfinished import to follow again after a restart (synced within "
         "two hours or never), or null",
         object({{"connections", array(connection.orNull())}, {"now", integer()}}),
         integer().orNull()},
        resumableConnection);
  r.add("import.calendarWindow",
        {"local midnight 14 days back to the last millisecond 120 days ahead, in UTC",
         object({{"now", integer()}}), object({{"start", string()}, {"end", string()}})},
        calendarWindow);
  r.add("import.calendarDone",
        {"the step after the calendar answered: \"<n> agenda-items\"; a body that is no list "
         "counts 0",
         object({{"body", any()}}), stepShape.with({{"stats", string()}})},
        calendarDone);
}

}  // namespace tarvel::bridge::detail
