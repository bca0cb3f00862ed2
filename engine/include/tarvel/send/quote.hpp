#pragma once
// What a reply or forward carries of earlier mail: the quoted history for new recipients and the
// forwarded original.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/send/body.hpp"

namespace tarvel::send {

enum class Language { Dutch, English };

struct Person {
  std::string email;
  std::string name;  // empty for none
};

struct Earlier {
  std::string id;
  Person from;
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::string receivedAt;  // ISO time
  std::string subject;
  std::string bodyText;
  std::string bodyHtml;
};

inline constexpr std::size_t kHistoryMessages = 12;
inline constexpr std::size_t kHistoryBodyUnits = 8000;

struct HistoryInput {
  std::string body;
  std::vector<std::string> self;        // the user's own addresses
  std::vector<std::string> recipients;  // To and Cc of the outgoing mail
  std::vector<Earlier> thread;
  std::optional<std::string> anchorId;  // none: the latest inbound message
  bool outlook = false;
  Language language = Language::Dutch;
};
struct History {
  std::string body;
  bool added = false;
  bool replaceReplyQuote = false;
};
// Adds the thread's earlier messages (at most 12, newest first) when the mail goes to someone
// who was not in the thread.
History withHistory(const HistoryInput& in);

// The message's text: its text body, else the text form of its HTML.
std::string plainText(const Earlier& m);
// "Name <email>", or the address alone.
std::string sender(const Person& p);
// The received time as the locale writes a date and time (nl-NL or en-GB), local time; the text
// as given when it is no time.
std::string localDateTime(std::string_view iso, Language language);

// The typed text of a forward without the original the composer quoted: cut at the first quote
// marker, then the original's text taken off where it is the whole text, its end or its start.
std::string forwardIntro(std::string_view body, std::string_view originalText);

// A forward from a mailbox whose service does not attach the original: the original follows the
// assembled bodies under a header with sender, date and subject.
Bodies withForwardedOriginal(const Bodies& assembled, const Earlier& original, Language language);

}  // namespace tarvel::send
