/*
 * Declares the register function of each engine area, so that engine_registry.cpp can call them
 * without knowing anything else about the areas. It also shares the one shape that two areas need.
 */
#pragma once
// Each area registers its functions here; the engine registry calls them all once.

#include "tarvel/bridge/registry.hpp"

namespace tarvel::bridge::detail {

// A new area needs a declaration here and a call in engineRegistry(); without the call its
// functions stay unknown to the bridge. The order of declarations has no effect, but function
// names must be unique across all areas, because Registry throws on a second registration.
void registerEngineFunctions(Registry& registry);
void registerMailFunctions(Registry& registry);
void registerTimeFunctions(Registry& registry);
void registerIdFunctions(Registry& registry);
void registerSettingsFunctions(Registry& registry);
void registerI18nFunctions(Registry& registry);
void registerAccountFunctions(Registry& registry);
void registerCacheFunctions(Registry& registry);
void registerImportFunctions(Registry& registry);
void registerMailServiceFunctions(Registry& registry);
void registerDemoFunctions(Registry& registry);
void registerLabelFunctions(Registry& registry);
void registerReminderFunctions(Registry& registry);
void registerDraftFunctions(Registry& registry);
void registerReadingFunctions(Registry& registry);
void registerComposeFunctions(Registry& registry);
void registerSignatureFunctions(Registry& registry);
void registerInboxFunctions(Registry& registry);
void registerListFunctions(Registry& registry);
void registerShortcutFunctions(Registry& registry);
void registerSearchFunctions(Registry& registry);
void registerFileFunctions(Registry& registry);
void registerAssistantFunctions(Registry& registry);
void registerContactFunctions(Registry& registry);
void registerSendFunctions(Registry& registry);
void registerCalendarFunctions(Registry& registry);
// The AI cost screen.
void registerAiCostFunctions(Registry& registry);

// The Draft record, shared by the drafts and send functions.
Shape draftShape();

}  // namespace tarvel::bridge::detail
