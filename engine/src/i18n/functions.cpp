/*
 * Makes i18n.translate callable over the bridge. The arguments are unpacked here, while the lookup
 * and its fallbacks are left to i18n::translate. A call without a language asks for "nl", and the
 * result is text, also for an unknown key.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/i18n/translate.hpp"

namespace tarvel::bridge::detail {
namespace {

// {key, language?, values?} -> text
Result<Json> translate(const Json& json) {
  Reader args(json);
  const Json& values = args.raw("values");
  return Json(
      i18n::translate(args.string("key"), values, args.optString("language").value_or("nl")));
}

}  // namespace

void registerI18nFunctions(Registry& r) {
  r.add("i18n.translate",
        {"the text of `key` in `language`, else in Dutch, else the key; placeholders filled once",
         object({{"key", string()}, opt("language", string()), opt("values", record(any()))}),
         string()},
        translate);
}

}  // namespace tarvel::bridge::detail
