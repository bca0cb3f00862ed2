#pragma once

#include <string>
#include <string_view>

namespace tarvel::mail {

// The UiStore's default browse folder for the Outlook subfolder view.
inline constexpr const char* kDefaultBrowseFolder = "inbox_nested";

// The list folder a view reads; `browseFolder` serves the view "outlook-inbox-subfolders".
std::string folderForView(std::string_view view, std::string_view browseFolder);

// Folders that take an Outlook subfolder restriction.
bool acceptsSubfolderRestriction(std::string_view folder);

}  // namespace tarvel::mail
