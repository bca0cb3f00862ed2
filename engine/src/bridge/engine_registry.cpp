#include "modules.hpp"
#include "tarvel/version.hpp"

namespace tarvel::bridge {

namespace detail {

void registerEngineFunctions(Registry& r) {
  r.add("engine.version", [](const Json&) -> Result<Json> {
    return Json{{"version", kEngineVersion}};
  });
}

}  // namespace detail

const Registry& engineRegistry() {
  static const Registry registry = [] {
    Registry r;
    detail::registerEngineFunctions(r);
    detail::registerMailFunctions(r);
    detail::registerTimeFunctions(r);
    detail::registerIdFunctions(r);
    detail::registerSettingsFunctions(r);
    detail::registerI18nFunctions(r);
    detail::registerAccountFunctions(r);
    detail::registerCacheFunctions(r);
    detail::registerOnboardingFunctions(r);
    // Listed last so that it sees every other function.
    std::vector<std::string> names = r.names();
    names.emplace_back("engine.functions");
    r.add("engine.functions", [names](const Json&) -> Result<Json> { return Json(names); });
    return r;
  }();
  return registry;
}

}  // namespace tarvel::bridge
