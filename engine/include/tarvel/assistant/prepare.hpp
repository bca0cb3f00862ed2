#pragma once
// Mail text as the assistant reads it: readable body, without addresses, header blocks, invite
// boilerplate or the summaries the client itself writes into events.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/assistant/mail.hpp"

namespace tarvel::assistant {

// Scripts and styles dropped, line-breaking tags as new lines, other tags as spaces, a few
// entities decoded, white space collapsed.
std::string htmlToText(std::string_view html);
// The cleaned text of a message, cut to `limit` UTF-16 units plus "…".
std::string assistantMailText(const Mail& mail, std::size_t limit = 2500);
// The last 4 messages as numbered blocks with sender and Dutch short time.
std::string threadExcerpt(const std::vector<Mail>& messages);
// Web addresses, [cid:…], [IMG…] and placeholder tokens removed (summaries reuse this).
std::string removeTokens(std::string_view text);

}  // namespace tarvel::assistant
