#include <cmath>

#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

Result<Json> format(const Json& json) {
  const double ms = Reader(json).number("ms");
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
  r.add("time.format", format);
  r.add("time.parse", parse);
  r.add("time.canonical", canonical);
}

}  // namespace tarvel::bridge::detail
