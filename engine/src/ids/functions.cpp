/*
 * Exposes makeClientId over the bridge as ids.make. A missing random argument is passed on as
 * empty text, which gives the two-part id. A refused prefix, time or random part comes back as the
 * error makeClientId returned.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/ids/client_id.hpp"

namespace tarvel::bridge::detail {
namespace {

Result<Json> make(const Json& json) {
  Reader args(json);
  auto id = ids::makeClientId(args.string("prefix"), args.integer("ms"),
                              args.optString("random").value_or(""));
  if (!id) return id.error();
  return Json(id.value());
}

}  // namespace

void registerIdFunctions(Registry& r) {
  r.add("ids.make",
        {"prefix-ms, or prefix-ms-random with random base-36 characters",
         object({{"prefix", string()}, {"ms", integer()}, opt("random", string())}), string()},
        make);
}

}  // namespace tarvel::bridge::detail
