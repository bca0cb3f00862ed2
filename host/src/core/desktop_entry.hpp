#pragma once
#include <string>
#include <string_view>

namespace tarvel::host {

// One argument of an Exec line, quoted so that any path reaches the program unchanged.
std::string desktop_exec_quote(std::string_view arg);

// The desktop entry that makes the executable the handler of tarvel:// addresses.
std::string desktop_entry_text(std::string_view executable);

// File name under the user's applications folder.
inline constexpr const char* kDesktopFileName = "com.tarvel.app.desktop";

}  // namespace tarvel::host
