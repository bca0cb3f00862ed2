/*
 * Declares the reminder shapes that functions.cpp uses to register its functions.
 */
#pragma once

#include "tarvel/bridge/shape.hpp"

namespace tarvel::reminders::detail {

bridge::Shape stateShape();
bridge::Shape reminderShape();

}  // namespace tarvel::reminders::detail
