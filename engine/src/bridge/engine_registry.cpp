/*
 * Builds the one registry that the process uses and hands out the same const instance on each
 * call. The first call runs the register functions of all areas and then adds engine.functions,
 * which describes the registry itself. After that nothing can be added through this reference.
 */
#include "modules.hpp"
#include "tarvel/version.hpp"

namespace tarvel::bridge {

namespace detail {

void registerEngineFunctions(Registry& r) {
  r.addConstant("engineVersion", "the product version the engine was built as", string(),
                kEngineVersion);
}

}  // namespace detail

const Registry& engineRegistry() {
  // The language runs this initialiser once, even when several threads make the first call
  // together. If a registration throws, for instance on a repeated name, the static stays unset
  // and the next call tries again.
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
    detail::registerImportFunctions(r);
    detail::registerMailServiceFunctions(r);
    detail::registerDemoFunctions(r);
    detail::registerLabelFunctions(r);
    detail::registerReminderFunctions(r);
    detail::registerDraftFunctions(r);
    detail::registerReadingFunctions(r);
    detail::registerInboxFunctions(r);
    detail::registerListFunctions(r);
    detail::registerShortcutFunctions(r);
    detail::registerSearchFunctions(r);
    detail::registerFileFunctions(r);
    detail::registerComposeFunctions(r);
    detail::registerSignatureFunctions(r);
    detail::registerAssistantFunctions(r);
    detail::registerContactFunctions(r);
    detail::registerSendFunctions(r);
    detail::registerCalendarFunctions(r);
    // The AI cost screen.
    detail::registerAiCostFunctions(r);
    // Asked at run time, so that the answer covers every function including itself.
    r.add("engine.functions",
          {"every function's declared arguments and result, the constants and the named types; "
           "the build writes the interface's types and the README table from it",
           object(),
           object({{"functions", record(any())},
                   {"constants", record(any())},
                   {"types", record(any())}})},
          [](const Json&) -> Result<Json> { return engineRegistry().describe(); });
    // The engine.functions handler may only run after this return, because it calls
    // engineRegistry() and would otherwise re-enter the unfinished initialiser.
    return r;
  }();
  return registry;
}

}  // namespace tarvel::bridge
