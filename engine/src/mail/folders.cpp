/*
 * Maps the name of a view to the list folder it reads and tells which folders take a subfolder
 * restriction. Both compare exact names, case included.
 */
#include "tarvel/mail/folders.hpp"

#include <array>

namespace tarvel::mail {

std::string folderForView(std::string_view view, std::string_view browseFolder) {
  static constexpr std::array<std::string_view, 5> kOwnFolder = {"archive", "sent", "drafts",
                                                                 "spam", "trash"};
  for (auto folder : kOwnFolder) {
    if (view == folder) return std::string(folder);
  }
  if (view == "outlook-inbox-subfolders") return std::string(browseFolder);
  // The inbox also serves an empty or unknown view name, so a new view with its own folder must be
  // added above.
  return "inbox";
}

bool acceptsSubfolderRestriction(std::string_view folder) {
  static constexpr std::array<std::string_view, 7> kFolders = {
      "inbox_nested", "outlook_mailbox_nested", "drafts", "sent", "archive", "trash", "spam"};
  for (auto f : kFolders) {
    if (folder == f) return true;
  }
  return false;
}

}  // namespace tarvel::mail
