// The mail folders of the sample Outlook mailbox beside and below the Inbox, and where a thread
// filed in one of them is listed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api.hpp"

namespace tarvel::ls::mail {

// {"folders": [OutlookFolderNode], "refreshing": false}
json outlookFolderTree();

// The (list folder, subfolder filter) rows a thread filed in `folderId` is listed under: the
// nested list without a filter, and with the filter of the folder and of each folder above it.
std::vector<std::pair<std::string, std::string>> outlookListings(const std::string& folderId);

}  // namespace tarvel::ls::mail
