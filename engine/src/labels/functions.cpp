/*
 * Exposes the label rules to callers that speak JSON. The wrappers decode lists of strings and
 * single fields from the arguments, call tarvel::labels and wrap what comes back. The label list
 * travels with the call: the caller sends the current one and gets the new one in return, so
 * storing it is up to the caller. registerLabelFunctions publishes each wrapper with its shapes,
 * along with the key and version of the stored record.
 */
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/labels/labels.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace md = mail::detail;

Shape labelsStateShape() {
  return object({{"labels", array(string())},
                 {"collapsedNodes", record(boolean())},
                 {"customColors", record(string())}})
      .named("LabelsState");
}

// An absent field counts as an empty list, which lets optional arguments such as `removed` be left
// out.
std::vector<std::string> strings(const Reader& args, std::string_view field) {
  return args.has(field) ? md::decodeStrings(args, field) : std::vector<std::string>{};
}

Result<Json> normalize(const Json& json) {
  Json out = Json::array();
  for (const auto& t : md::decodeStrings(Reader(json), "texts")) {
    auto path = labels::normalize(t);
    // A rejected text leaves a null instead of being skipped, so result i still belongs to text i.
    out.push_back(path ? Json(*path) : Json(nullptr));
  }
  return out;
}

Result<Json> add(const Json& json) {
  Reader args(json);
  auto list = strings(args, "labels");
  // labels::add changes `list` in place, so it must run before the list is moved into the result
  // below.
  const bool added = labels::add(list, args.string("text"));
  return Json{{"labels", std::move(list)}, {"added", added}};
}

Result<Json> remove(const Json& json) {
  Reader args(json);
  return Json(labels::removeSubtree(strings(args, "labels"), args.string("path")));
}

Result<Json> replace(const Json& json) {
  Reader args(json);
  auto current = strings(args, "labels");
  auto next = labels::sortedUnique(strings(args, "next"));
  // Compares with the current list exactly as sent. If that is b, a and `next` is a, b, the result
  // is changed, although both hold the same labels. The entries of `next` are sorted and freed of
  // repeats but not normalised.
  const bool changed = next != current;
  return Json{{"labels", changed ? next : current}, {"changed", changed}};
}

Result<Json> colors(const Json& json) {
  Reader args(json);
  const Json& custom = args.raw("customColors");
  Json out = Json::array();
  // Yields one colour per path, in the order of `paths`, repeats included.
  for (const auto& p : strings(args, "paths")) out.push_back(labels::color(p, custom));
  return out;
}

Result<Json> fromCategories(const Json& json) {
  Reader args(json);
  return Json(labels::fromCategories(args.raw("categories"), args.optString("connectionId"),
                                     strings(args, "removed")));
}

Result<Json> migrate(const Json& json) {
  Reader args(json);
  return labels::migrate(args.raw("state"), static_cast<int>(args.integer("version")));
}

}  // namespace

void registerLabelFunctions(Registry& r) {
  // This shape says no more than "a list of strings", so it also serves for the colours that
  // labels.colors returns.
  const Shape paths = array(string());
  r.add("labels.normalize",
        {"each text as a label path (trimmed, lower case, blank runs as \"-\", letters and digits "
         "of any script, \"/\", \"_\", \"-\"); null when nothing is left",
         object({{"texts", paths}}), array(string().orNull())},
        normalize);
  r.add("labels.add",
        {"the list with the normalised text added and sorted; added false for an empty or known "
         "path",
         object({{"labels", paths}, {"text", string()}}),
         object({{"labels", paths}, {"added", boolean()}})},
        add);
  r.add("labels.remove",
        {"the list without `path` and the paths under it",
         object({{"labels", paths}, {"path", string()}}), paths},
        remove);
  r.add("labels.replace",
        {"`next` without repeats and sorted; changed false (and the list as it was) when equal",
         object({{"labels", paths}, {"next", paths}}),
         object({{"labels", paths}, {"changed", boolean()}})},
        replace);
  r.add("labels.colors",
        {"the colour of each path: its custom colour, else its root's, else #8a8e98",
         object({{"paths", paths}, opt("customColors", record(string()))}), paths},
        colors);
  // `connectionId` is optional: without it, categories that have bindings contribute nothing,
  // while unbound ones still do.
  r.add("labels.fromCategories",
        {"the label paths of the service's categories: unbound ones by their names along "
         "parentId, bound ones by the active connection's provider paths; none at or under "
         "`removed`",
         object({opt("categories", any()), opt("connectionId", string()), opt("removed", paths)}),
         paths},
        fromCategories);
  r.add("labels.migrate",
        {"a stored record of any version as the current one (version 1 loses the demo's paths)",
         object({{"state", any()}, {"version", integer()}}), labelsStateShape()},
        migrate);
  // The version here and the one that labels::migrate tests belong together: a change to the
  // stored form needs a higher kStoreVersion and a step in migrate.
  r.addConstant("labelsStore", "where the labels record is stored and its version",
                object({{"key", string()}, {"version", integer()}}),
                Json{{"key", "tarvel-labels"}, {"version", labels::kStoreVersion}});
}

}  // namespace tarvel::bridge::detail
