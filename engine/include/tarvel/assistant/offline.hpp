#pragma once
// The assistant's local rules: what answers when no mail may leave the machine.

#include <string>
#include <string_view>

#include "tarvel/assistant/mail.hpp"

namespace tarvel::assistant {

// Bullet summary of one text ("Naam:" on the first line names the sender).
std::string offlineSummarize(std::string_view text);
// The first deadline phrase of a text ("voor vrijdag", "morgen", "12 maart"), or empty.
std::string deadlinePhrase(std::string_view text);
// Up to 5 "• " action items with their deadline.
std::string offlineActionItems(std::string_view text);
// Dictionary translation from Dutch to English, German, French, Spanish or Italian.
struct Translation {
  bool supported = false;
  std::string text;
};
Translation offlineTranslate(std::string_view text, std::string_view language);
// The short answer to an Ask prompt from its hit lines.
std::string offlineAsk(std::string_view prompt, std::string_view locale);
// Newsletter, notification or advert mail (instant replies and meeting detection skip it).
bool bulkMailTest(const Mail& mail);

}  // namespace tarvel::assistant
