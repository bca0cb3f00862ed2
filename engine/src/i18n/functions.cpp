#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/i18n/translate.hpp"

namespace tarvel::bridge::detail {
namespace {

// {key, language?, values?} -> text
Result<Json> translate(const Json& json) {
  Reader args(json);
  const Json& values = args.raw("values");
  if (!values.is_null() && !values.is_object()) throw ArgumentError("values must be an object");
  return Json(
      i18n::translate(args.string("key"), values, args.optString("language").value_or("nl")));
}

}  // namespace

void registerI18nFunctions(Registry& r) { r.add("i18n.translate", translate); }

}  // namespace tarvel::bridge::detail
