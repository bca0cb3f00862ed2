#pragma once
// Building blocks of the demo mailbox shared by the data set and the operations.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tarvel/demo/mailbox.hpp"

namespace tarvel::demo::detail {

// A string field of a record, empty when absent.
std::string_view text(const nlohmann::json& record, const char* field);
nlohmann::json user();
bool fromUser(const nlohmann::json& message);
// The text as one paragraph, its line breaks as <br>; the text is escaped.
std::string paragraphHtml(std::string_view text);
nlohmann::json message(std::string id, std::string threadId, nlohmann::json from, nlohmann::json to,
                       std::string subject, std::string bodyHtml, std::string bodyText,
                       std::string receivedAt, std::string status, nlohmann::json labels);
// Rebuilds one thread's summary and adds its "thread-updated" event (when `events` is given).
void rebuildThread(Mailbox& box, std::string_view threadId, nlohmann::json* events);
void rebuildAll(Mailbox& box);

}  // namespace tarvel::demo::detail
