/*
 * Puts the ISO time conversions on the bridge. Each handler reads one named argument from the
 * JSON, calls the time library and returns either the value as JSON or an error.
 * registerTimeFunctions ties the handlers to their public names, along with a description and the
 * shapes of argument and result.
 */
#include <cmath>

#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

Result<Json> format(const Json& json) {
  const double ms = Reader(json).number("ms");
  // Tested while still a double, since casting a value that int64 cannot hold is undefined
  // behaviour.
  if (std::fabs(ms) > static_cast<double>(time::kMaxTimeMs)) {
    return Error{time::kInvalidTime, "ms is out of range"};
  }
  // Fractions of a millisecond are cut toward zero, as Date does.
  auto text = time::formatIso(static_cast<std::int64_t>(std::trunc(ms)));
  if (!text) return text.error();
  return Json(text.value());
}

Result<Json> parse(const Json& json) {
  auto ms = time::parseIso(Reader(json).string("time"));
  if (!ms) return ms.error();
  return Json(ms.value());
}

Result<Json> canonical(const Json& json) {
  auto text = time::canonicalTime(Reader(json).string("time"));
  if (!text) return text.error();
  return Json(text.value());
}

}  // namespace

void registerTimeFunctions(Registry& r) {
  r.add("time.format",
        {"the canonical ISO text of a time in ms (\"2026-12-15T09:30:00.000Z\")",
         object({{"ms", number()}}), string()},
        format);
  r.add("time.parse",
        {"the ms of an ISO time; invalid_time for anything else", object({{"time", string()}}),
         integer()},
        parse);
  r.add("time.canonical",
        {"an ISO time rewritten to the canonical form", object({{"time", string()}}), string()},
        canonical);
}

}  // namespace tarvel::bridge::detail
