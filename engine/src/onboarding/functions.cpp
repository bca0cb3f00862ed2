/*
 * Follows the first import of a mailbox on behalf of a client that polls. Each round takes the
 * tracker and the connection as the service reports it, and returns a new tracker with the phase
 * and progress to show; the client has to hand that tracker back next time, since nothing is kept
 * here. Other functions choose which connection to follow, at the start or after a restart, and
 * cover the calendar step. The helpers at the top turn loose JSON into the onboarding types and
 * back.
 */
#include <cmath>
#include <limits>

#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/onboarding/import_progress.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace o = tarvel::onboarding;

// oneOf is given just these two names, so whatever is not "gmail" here is "outlook".
o::Provider provider(const Reader& args) {
  return args.oneOf("provider", {"gmail", "outlook"}) == "gmail" ? o::Provider::Gmail
                                                                 : o::Provider::Outlook;
}

// A message count from the service: a whole number >= 0, else nothing.
std::optional<std::int64_t> count(const Json& value) {
  // The unsigned test must come first, because the JSON library also reports unsigned numbers as
  // integers. A value above the signed maximum is dropped instead of turning negative in the cast.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(n);
    }
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0) return n;
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // The bound 9.2e18 lies just under 2^63, so the cast cannot overflow, and NaN already fails
    // the first comparison. 12.0 gives 12, while 12.5 and -1.0 give nothing.
    if (d >= 0 && std::trunc(d) == d && d < 9.2e18) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<o::ConnectionProgress> connection(const Reader& args) {
  if (!args.has("connection")) return std::nullopt;
  const Reader c = args.object("connection");
  const Json& completedAt = c.raw("initialSyncCompletedAt");
  // Whatever is neither null nor "" counts as completed. An unreadable number of done messages
  // becomes 0, but an unreadable total stays empty, so that an unknown total can be told from a
  // total of zero.
  return o::ConnectionProgress{!completedAt.is_null() && completedAt != "",
                               count(c.raw("initialSyncMessagesDone")).value_or(0),
                               count(c.raw("initialSyncMessagesTotal"))};
}

o::Tracker tracker(const Reader& args) {
  const Reader t = args.object("tracker");
  return {t.integer("startedAt"), t.integer("lastDone"),
          t.has("lastProgressAt") ? std::optional(t.integer("lastProgressAt")) : std::nullopt};
}

Json trackerJson(const o::Tracker& t) {
  return {{"startedAt", t.startedAt},
          {"lastDone", t.lastDone},
          {"lastProgressAt", t.lastProgressAt ? Json(*t.lastProgressAt) : Json(nullptr)}};
}

Json stepJson(const o::Step& step) { return {{"phase", step.phase}, {"progress", step.progress}}; }

// Throws on an unknown name, because the names come from literals in this code and not from the
// client. The reference points into what o::steps() yields, which must outlive the call.
const o::Step& step(std::string_view name) {
  for (const auto& s : o::steps()) {
    if (s.name == name) return s;
  }
  throw std::logic_error("no import step " + std::string(name));
}

Result<Json> constants(const Json&) {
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
  // The key is left out when the round has no stats, so the client must test for it.
  if (r.stats) out["stats"] = *r.stats;
  return out;
}

// {connections, provider, connectionId?} -> index of the connection a run follows, or null.
Result<Json> pickConnection(const Json& json) {
  Reader args(json);
  const Json& list = args.array("connections");
  const auto id = args.optString("connectionId");
  // A connection id takes precedence, and `provider` is then not even read. With connectionId "c2"
  // and connections with the ids "c1" and "c2" the answer is 1; without an id the first connection
  // of the provider wins.
  const std::string field = id ? "id" : "provider";
  const std::string wanted = id ? *id : args.string("provider");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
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

// Only a missing field, null and "" count as absent. Other values, such as 0 or false, count as
// present.
bool textPresent(const Json& c, const char* field) {
  auto it = c.find(field);
  return it != c.end() && !it->is_null() &&
         !(it->is_string() && it->get_ref<const std::string&>().empty());
}

bool resumable(const Json& c, std::int64_t now) {
  if (!c.is_object() || textPresent(c, "initialSyncCompletedAt")) return false;
  auto provider = c.find("provider");
  if (provider == c.end() || !(*provider == "gmail" || *provider == "outlook")) return false;
  auto total = c.find("initialSyncMessagesTotal");
  // Progress can rule a connection out only when a positive total is known: 500 of 500 ends here,
  // 499 of 500 goes on, and a total of 0 or none leaves the decision to the sync time. A missing
  // done count is taken as 0.
  if (total != c.end() && total->is_number() && total->get<double>() > 0) {
    auto done = c.find("initialSyncMessagesDone");
    const double d = done != c.end() && done->is_number() ? done->get<double>() : 0;
    if (d >= total->get<double>()) return false;
  }
  if (!textPresent(c, "lastSyncedAt")) return true;
  const Json& at = c["lastSyncedAt"];
  if (!at.is_string()) return false;
  auto ms = tarvel::time::parseIso(at.get_ref<const std::string&>());
  // Exactly two hours, 7200000 ms, still counts as recent. A time later than `now` gives a
  // negative difference and passes too.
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

Result<Json> providerLabel(const Json& json) {
  return Json(o::providerLabel(provider(Reader(json))));
}

}  // namespace

// These entries give a name and a handler without shapes, so the arguments expected are found in
// the Reader calls of each handler.
void registerOnboardingFunctions(Registry& r) {
  r.add("import.constants", constants);
  r.add("import.round", round);
  r.add("import.pickConnection", pickConnection);
  r.add("import.resumableConnection", resumableConnection);
  r.add("import.calendarWindow", calendarWindow);
  r.add("import.calendarDone", calendarDone);
  r.add("import.providerLabel", providerLabel);
}

}  // namespace tarvel::bridge::detail
