#pragma once
// The program's icon: installed into the user's icon theme (for the desktop entry, the task
// switcher and the tarvel:// handler) and set on the window.
#include <gtk/gtk.h>

#include "core/assets.hpp"

namespace tarvel::host {

// Writes the hicolor sizes of the embedded icon under $XDG_DATA_HOME/icons when they are missing
// or differ, and makes it every window's default icon. Failures only cost the icon.
void install_app_icons(const AssetTable& assets);

}  // namespace tarvel::host
