#include <algorithm>

#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/settings/settings.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace s = tarvel::settings;

Result<Json> migrate(const Json& json) {
  Reader args(json);
  return s::migrate(args.raw("state"), static_cast<int>(std::clamp<std::int64_t>(
                                           args.integer("version"), 0, 1000000)));
}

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
  Json out = reminders.value();
  out["waitingWarnDays"] = d.warn;
  out["waitingUrgentDays"] = d.urgent;
  return out;
}

Result<Json> undoSendMs(const Json& json) {
  return Json(s::roundUndoSendMs(Reader(json).number("ms")));
}

// {privacy, patch} -> the merged privacy section with cacheSummariesDays normalised.
Result<Json> setPrivacy(const Json& json) {
  Reader args(json);
  Json out = args.object("privacy").value();
  for (const auto& [field, value] : args.object("patch").value().items()) out[field] = value;
  if (out.contains("cacheSummariesDays")) {
    out["cacheSummariesDays"] = s::clampCacheDays(out["cacheSummariesDays"]);
  }
  return out;
}

Result<Json> toggleWorkday(const Json& json) {
  Reader args(json);
  const std::int64_t day = args.integer("day");
  if (day < 0 || day > 6) return Error{s::kInvalidDay, "day must be 0 (Sunday) to 6"};
  return s::toggleWorkday(args.array("workdays"), static_cast<int>(day));
}

Result<Json> addCategory(const Json& json) {
  Reader args(json);
  std::string random = args.string("random");
  bool base36 = random.size() == 4 && std::all_of(random.begin(), random.end(), [](char c) {
                  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
                });
  if (!base36) throw ArgumentError("random must be four base-36 characters");
  return s::addCategory(args.array("categories"), args.string("name"),
                        args.optString("color").value_or(""), args.integer("now"), random);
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
  out["theme"] = s::resolveTheme(a.optString("theme").value_or("system"),
                                 args.optBoolean("systemPrefersLight"));
  auto density = a.optString("density");
  out["density"] = density && (*density == "compact" || *density == "comfortable") ? Json(*density)
                                                                                   : Json(nullptr);
  const Json& color = a.raw("accentColor");
  auto tokens = color.is_string() ? s::accentTokens(color.get<std::string>())
                                  : Result<Json>(Error{s::kInvalidColor, ""});
  out["accent"] = tokens ? tokens.value() : Json(nullptr);
  return out;
}

Result<Json> accentSwatch(const Json& json) {
  auto i = s::accentSwatchIndex(Reader(json).string("color"));
  return i ? Json(static_cast<std::int64_t>(*i)) : Json(nullptr);
}

Result<Json> splitCredentials(const Json& json) {
  auto split = s::splitCredentials(Reader(json).object("settings").value());
  return Json{{"settings", std::move(split.settings)},
              {"credentials", std::move(split.credentials)}};
}

}  // namespace

void registerSettingsFunctions(Registry& r) {
  r.add("settings.defaults", [](const Json&) -> Result<Json> { return s::defaults(); });
  r.add("settings.migrate", migrate);
  r.add("settings.load", load);
  r.add("settings.splitCredentials", splitCredentials);
  r.add("settings.hourRange", hourRange);
  r.add("settings.waitingDays", waitingDays);
  r.add("settings.undoSendMs", undoSendMs);
  r.add("settings.setPrivacy", setPrivacy);
  r.add("settings.toggleWorkday", toggleWorkday);
  r.add("settings.addCategory", addCategory);
  r.add("settings.updateCategory", updateCategory);
  r.add("settings.removeCategory", removeCategory);
  r.add("settings.reorderCategories", reorderCategories);
  r.add("settings.resetSection", resetSection);
  r.add("settings.resetAll", [](const Json&) -> Result<Json> { return s::defaults(); });
  r.add("settings.appearance", appearance);
  r.add("settings.accentSwatches", [](const Json&) -> Result<Json> { return s::accentSwatches(); });
  r.add("settings.accentSwatch", accentSwatch);
}

}  // namespace tarvel::bridge::detail
