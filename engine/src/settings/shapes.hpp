#pragma once
// The preference record as the bridge declares it: one declaration that the interface's Settings
// type is written from.

#include "tarvel/bridge/shape.hpp"

namespace tarvel::settings::detail {

bridge::Shape settingsShape();
bridge::Shape categoryShape();
bridge::Shape remindersShape();
bridge::Shape privacyShape();
bridge::Shape sectionShape();  // the names of the sections a reset takes
bridge::Shape densityShape();
bridge::Shape accentTokensShape();

}  // namespace tarvel::settings::detail
