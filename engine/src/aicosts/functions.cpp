/*
 * Puts the AI cost screen on the bridge as one function, aicosts.view. The shapes describe the
 * summary and recent requests coming in and the view going out; the handler only fetches the two
 * arguments and passes them to aicosts::view, where the formatting is done. The shapes and that
 * function name the same keys separately, so a field renamed in one has to be renamed in the
 * other.
 */
#include "../bridge/modules.hpp"
#include "tarvel/aicosts/view.hpp"
#include "tarvel/bridge/args.hpp"

namespace tarvel::bridge::detail {
namespace {

// label is the name of the key, not its value. The three groupings differ only in that key, and
// view() must read their rows by the same name.
Shape groupShape(const char* label) {
  return object({{label, string()}, {"requests", number()}, {"tokens", number()},
                 {"costUsd", number()}});
}

Shape summaryShape() {
  return object({{"totals", object({{"totalCostUsd", number()},
                                    {"totalRequests", number()},
                                    {"totalTokens", number()}})},
                 {"perDay", array(object({{"date", string()}, {"costUsd", number()},
                                          {"requests", number()}}))},
                 {"perFeature", array(groupShape("kind"))},
                 {"perModel", array(groupShape("model"))},
                 {"perUser", array(groupShape("email"))}})
      .named("AiCostSummary");
}

// errorMessage is the one optional field; view() copies it only when it holds a string.
Shape recentShape() {
  return object({{"id", string()},
                 {"createdAt", string()},
                 {"userEmail", string()},
                 {"kind", string()},
                 {"model", string()},
                 {"promptTokens", number()},
                 {"completionTokens", number()},
                 {"costUsd", number()},
                 {"durationMs", number()},
                 {"status", string()},
                 opt("errorMessage", string())})
      .named("AiCostRequest");
}

// One shape serves all three groupings, because view() has by then moved kind, model or email into
// "label". percent stays a number, while the other figures are finished text.
Shape barShape() {
  return object({{"label", string()}, {"requests", string()}, {"tokens", string()},
                 {"cost", string()}, {"percent", number()}})
      .named("AiCostBar");
}

// "ok" is derived: it is true when status is exactly "ok".
Shape viewShape() {
  return object(
             {{"tiles", object({{"total", string()}, {"requests", string()}, {"tokens", string()},
                                {"average", string()}})},
              {"days", array(object({{"date", string()}, {"percent", number()},
                                     {"cost", string()}, {"requests", string()}}))},
              {"perFeature", array(barShape())},
              {"perModel", array(barShape())},
              {"perUser", array(barShape())},
              {"recent", array(object({{"id", string()}, {"time", string()}, {"user", string()},
                                       {"kind", string()}, {"model", string()},
                                       {"promptTokens", string()},
                                       {"completionTokens", string()}, {"cost", string()},
                                       {"duration", string()}, {"status", string()},
                                       {"ok", boolean()}, opt("errorMessage", string())}))}})
      .named("AiCostView");
}

}  // namespace

void registerAiCostFunctions(Registry& r) {
  r.add("aicosts.view",
        {"the AI cost screen's figures: money (\"$0.0040\", \"$12.50\") and counts (\"1,234,567\") "
         "as written, bar widths in percent (at least 2) for the days and the groupings, and the "
         "recent requests with their local time",
         object({{"summary", summaryShape()}, {"recent", array(recentShape())}}), viewShape()},
        [](const Json& json) -> Result<Json> {
          // Both arguments go on as raw JSON rather than decoded structs, so view() does its own
          // lookups and sets its own defaults.
          Reader args(json);
          return aicosts::view(args.raw("summary"), args.raw("recent"));
        });
}

}  // namespace tarvel::bridge::detail
