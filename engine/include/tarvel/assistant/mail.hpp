#pragma once
// The fields of a message that the assistant's rules read.

#include <string>
#include <vector>

namespace tarvel::assistant {

struct Mail {
  std::string id;
  std::string fromEmail;
  std::string fromName;
  std::string subject;
  std::string bodyText;
  std::string bodyHtml;
  std::string receivedAt;  // ISO 8601
  std::vector<std::string> labels;
  std::string meetingType;  // "meetingcancelled", "meetingrequest", … or empty
  std::string meetingWhen;  // the meeting's time as the reading view labels it, or empty
};

// First word of the name, else of the address (split at white space or "@").
std::string firstName(const Mail& mail);

}  // namespace tarvel::assistant
