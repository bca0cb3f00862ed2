/*
 * Makes the settings operations callable over the bridge, with JSON going in and JSON coming out.
 * Each handler reads its arguments through a Reader, passes plain values to tarvel::settings and
 * packs the answer again. registerSettingsFunctions ties each handler to its public name, a
 * description and the shapes of its arguments and result, so a handler and its registration have
 * to change together. The handlers keep no state and store nothing: the caller sends the current
 * section or record and receives the new one.
 */
#include <algorithm>

#include "../bridge/modules.hpp"
#include "shapes.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/settings/settings.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace s = tarvel::settings;

// The version is limited while it is still 64 bits wide, so that narrowing to int cannot change it
// into another version: 5000000000 becomes 1000000, which lies above every migration step and
// leaves an object state as it is.
Result<Json> migrate(const Json& json) {
  Reader args(json);
  return s::migrate(args.raw("state"), static_cast<int>(std::clamp<std::int64_t>(
                                           args.integer("version"), 0, 1000000)));
}

// Missing text is treated as empty text, which yields the defaults with `rewrite` false.
Result<Json> load(const Json& json) {
  auto loaded = s::load(Reader(json).optString("text").value_or(""));
  return Json{{"settings", std::move(loaded.settings)}, {"rewrite", loaded.rewrite}};
}

// {start, end, set?: "start" | "end", value?} -> {start, end}; without `set` the range is
// repaired as the screen does when shown.
Result<Json> hourRange(const Json& json) {
  Reader args(json);
  s::HourRange r{args.integer("start"), args.integer("end")};
  auto set = args.optString("set");
  // `value` is read only in the branches that set something, so a repair needs no `value` and
  // ignores one that is given. An unknown `set` throws instead of falling back to a repair.
  if (!set) {
    r = s::repairHourRange(r);
  } else if (*set == "start") {
    r = s::setStartHour(r, args.integer("value"));
  } else if (*set == "end") {
    r = s::setEndHour(r, args.integer("value"));
  } else {
    throw ArgumentError(R"(set must be "start" or "end")");
  }
  return Json{{"start", r.start}, {"end", r.end}};
}

// {reminders, set?: "warn" | "urgent", value?} -> reminders with the coupled pair.
Result<Json> waitingDays(const Json& json) {
  Reader args(json);
  Reader reminders = args.object("reminders");
  // Both fields are read as integers even when only one is being set, because the setters need the
  // pair to keep warn <= urgent.
  s::WaitingDays d{reminders.integer("waitingWarnDays"), reminders.integer("waitingUrgentDays")};
  auto set = args.optString("set");
  if (!set) {
    d = s::repairWaitingDays(d);
  } else if (*set == "warn") {
    d = s::setWarnDays(d, args.integer("value"));
  } else if (*set == "urgent") {
    d = s::setUrgentDays(d, args.integer("value"));
  } else {
    throw ArgumentError(R"(set must be "warn" or "urgent")");
  }
  // Starts from the whole section as received, so the other reminder fields come back unchanged
  // and only the coupled pair is overwritten.
  Json out = reminders.value();
  out["waitingWarnDays"] = d.warn;
  out["waitingUrgentDays"] = d.urgent;
  return out;
}

// The delay is read as a number, not as an integer, so a fractional value can be rounded too.
Result<Json> undoSendMs(const Json& json) {
  return Json(s::roundUndoSendMs(Reader(json).number("ms")));
}

// {privacy, patch} -> the merged privacy section with cacheSummariesDays normalised.
Result<Json> setPrivacy(const Json& json) {
  Reader args(json);
  Json out = args.object("privacy").value();
  // The merge is one level deep: a nested object in the patch replaces the old one as a whole, and
  // a null is stored as null rather than removing the field.
  for (const auto& [field, value] : args.object("patch").value().items()) out[field] = value;
  // Runs after the merge, so a stored value is normalised even when the patch does not touch it. A
  // section without the field does not gain it here.
  if (out.contains("cacheSummariesDays")) {
    out["cacheSummariesDays"] = s::clampCacheDays(out["cacheSummariesDays"]);
  }
  return out;
}

Result<Json> toggleWorkday(const Json& json) {
  Reader args(json);
  const std::int64_t day = args.integer("day");
  // The check comes before the cast to int; a day such as 4294967296 could otherwise turn into 0
  // and switch Sunday. A wrong day is returned as an Error, unlike a wrong `set` above, which
  // throws.
  if (day < 0 || day > 6) return Error{s::kInvalidDay, "day must be 0 (Sunday) to 6"};
  return s::toggleWorkday(args.array("workdays"), static_cast<int>(day));
}

// The time and the random characters for the new id come from the caller, so this handler reads no
// clock or random source itself. A missing colour is passed on as empty text.
Result<Json> addCategory(const Json& json) {
  Reader args(json);
  return s::addCategory(args.array("categories"), args.string("name"),
                        args.optString("color").value_or(""), args.integer("now"),
                        args.string("random"));
}

Result<Json> updateCategory(const Json& json) {
  Reader args(json);
  return s::updateCategory(args.array("categories"), args.string("id"),
                           args.object("patch").value());
}

Result<Json> removeCategory(const Json& json) {
  Reader args(json);
  return s::removeCategory(args.array("categories"), args.string("id"));
}

Result<Json> reorderCategories(const Json& json) {
  Reader args(json);
  return s::reorderCategories(args.array("categories"), args.array("ids"));
}

Result<Json> resetSection(const Json& json) {
  Reader args(json);
  return s::resetSection(args.object("settings").value(), args.string("section"));
}

// {appearance, systemPrefersLight?} -> {theme, density | null, accent tokens | null}
Result<Json> appearance(const Json& json) {
  Reader args(json);
  Reader a = args.object("appearance");
  Json out;
  // A missing theme counts as "system". The system preference stays optional on its way to
  // resolveTheme, so "not told" remains distinct from false.
  out["theme"] = s::resolveTheme(a.optString("theme").value_or("system"),
                                 args.optBoolean("systemPrefersLight"));
  // Only the two exact names pass; a missing density or a value such as "Compact" becomes null.
  auto density = a.optString("density");
  out["density"] = density && (*density == "compact" || *density == "comfortable") ? Json(*density)
                                                                                   : Json(nullptr);
  // The colour is read raw because a stored one may be of another kind than text. Such a value and
  // a text that accentTokens rejects both end as null, so a bad colour never costs the caller the
  // theme and density.
  const Json& color = a.raw("accentColor");
  auto tokens = color.is_string() ? s::accentTokens(color.get<std::string>())
                                  : Result<Json>(Error{s::kInvalidColor, ""});
  out["accent"] = tokens ? tokens.value() : Json(nullptr);
  return out;
}

Result<Json> splitCredentials(const Json& json) {
  // The two parts are moved out of separate members of the local result, so neither move disturbs
  // the other.
  auto split = s::splitCredentials(Reader(json).object("settings").value());
  return Json{{"settings", std::move(split.settings)},
              {"credentials", std::move(split.credentials)}};
}

}  // namespace

void registerSettingsFunctions(Registry& r) {
  using namespace settings::detail;  // NOLINT(google-build-using-namespace): the shapes only
  const Shape whole = settingsShape();
  // As a rule, arguments use the passed-through variant and results the full shape, since callers
  // hand in what was stored while load, splitCredentials and resetSection return a whole record.
  const Shape stored = whole.passedThrough();
  const Shape categories = array(categoryShape()).passedThrough();
  const Shape range = object({{"start", integer()}, {"end", integer()}}).named("HourRange");
  r.addConstant("settingsDefaults", "the complete default record", whole, s::defaults());
  r.addConstant("accentSwatches", "the accent colours offered, in order",
                array(object({{"color", string()}, {"name", string()}}).named("AccentSwatch")),
                s::accentSwatches());
  r.add("settings.migrate",
        {"a stored state of an older storage version brought up to the current one",
         object({{"state", any()}, {"version", integer()}}), object()},
        migrate);
  // `text` is optional to match the handler, which accepts a first start with nothing stored.
  r.add("settings.load",
        {"the record from stored {state, version} text; none or unreadable text gives the "
         "defaults; `rewrite`: write the text back",
         object({opt("text", string())}), object({{"settings", whole}, {"rewrite", boolean()}})},
        load);
  r.add("settings.splitCredentials",
        {"the record with its integration credentials taken out, and those credentials",
         object({{"settings", stored}}),
         object({{"settings", whole}, {"credentials", bridge::record(string())}})},
        splitCredentials);
  // `set` and `value` join start and end on one level, because the handler reads all four from the
  // same object; waitingDays instead expects its pair nested under `reminders`.
  r.add("settings.hourRange",
        {"sets the start or end hour keeping start < end; without `set` repairs the range as shown",
         range.with({opt("set", listed({"start", "end"})), opt("value", integer())}), range},
        hourRange);
  r.add("settings.waitingDays",
        {"sets warn or urgent days keeping warn <= urgent; without `set` repairs them as shown",
         object({{"reminders", remindersShape().passedThrough()},
                 opt("set", listed({"warn", "urgent"})),
                 opt("value", integer())}),
         remindersShape().passedThrough()},
        waitingDays);
  r.add("settings.undoSendMs",
        {"the undo-send delay rounded to a step the screen offers", object({{"ms", number()}}),
         integer()},
        undoSendMs);
  r.add("settings.setPrivacy",
        {"the privacy section with `patch` merged and cacheSummariesDays a whole number 0..365",
         object({{"privacy", privacyShape().passedThrough()}, {"patch", object()}}),
         privacyShape().passedThrough()},
        setPrivacy);
  r.add("settings.toggleWorkday",
        {"the workdays with `day` (0 = Sunday .. 6) switched, sorted",
         object({{"workdays", array(integer())}, {"day", integer()}}), array(integer())},
        toggleWorkday);
  // The result carries the new category next to the full list, so the caller learns the id without
  // searching for it.
  r.add("settings.addCategory",
        {"appends a category; `random`: 4 base-36 characters for its id",
         object({{"categories", categories},
                 {"name", string()},
                 opt("color", string()),
                 {"now", integer()},
                 {"random", string()}}),
         object({{"categories", array(categoryShape())}, {"category", categoryShape()}})},
        addCategory);
  r.add("settings.updateCategory",
        {"the categories with `patch` merged into the one with `id`",
         object({{"categories", categories}, {"id", string()}, {"patch", object()}}), categories},
        updateCategory);
  r.add("settings.removeCategory",
        {"the categories without the one with `id`",
         object({{"categories", categories}, {"id", string()}}), categories},
        removeCategory);
  r.add("settings.reorderCategories",
        {"the categories in the order of `ids`",
         object({{"categories", categories}, {"ids", array(string())}}), categories},
        reorderCategories);
  r.add("settings.resetSection",
        {"the record with one section back at its defaults",
         object({{"settings", stored}, {"section", sectionShape()}}), whole},
        resetSection);
  // `accentColor` accepts any kind here, which lets a stored value that is no text reach the
  // handler and become null. The result shapes of density and accent allow null for the same
  // reason.
  r.add("settings.appearance",
        {"theme, density and accent tokens to publish; density and accent null when the stored "
         "value is unusable",
         object({{"appearance", object({opt("theme", string()), opt("density", string()),
                                        opt("accentColor", any())})},
                 opt("systemPrefersLight", boolean())}),
         object({{"theme", listed({"light", "dark"})},
                 {"density", densityShape().orNull()},
                 {"accent", accentTokensShape().orNull()}})
             .named("ResolvedAppearance")},
        appearance);
}

}  // namespace tarvel::bridge::detail
