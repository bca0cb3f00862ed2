#pragma once
// Local, deterministic text polishing for Dutch mail text and the mail-language guess. Web
// addresses, e-mail addresses and numbers are never touched; rewrites that could change the
// meaning ("btw" is also VAT) are offered as suggestions instead of applied.

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::assistant {

struct Suggestion {
  std::string from;
  std::string to;
};

struct PolishResult {
  std::string text;
  int changes = 0;  // words that differ: count difference plus changed positions
  std::vector<Suggestion> suggestions;
};

// Typos, chat abbreviations, fillers, punctuation, end marks, capitals, typographic quotes.
PolishResult polishText(std::string_view text);
// polishText for a mail body that keeps greeting, closing and a forwarded part in shape.
std::string polishMailText(std::string_view text);
// The variant for live dictation: no end marks, a trailing space kept.
std::string polishDictation(std::string_view text);
// Repeated greeting or closing lines removed.
std::string dedupeGreetingLines(std::string_view text);

struct GreetingSplit {
  std::string core;
  bool hadGreeting = false;
  bool hadClosing = false;
};
GreetingSplit splitGreetingAndClosing(std::string_view text);

bool isGreetingLine(std::string_view line);
bool isClosingLine(std::string_view line);

// "en", "nl", "de", "fr", "es" or "unknown".
std::string guessMailLanguage(std::string_view subject, std::string_view body);
// "English", "Dutch", …; empty for "unknown".
std::string languageName(std::string_view code);

}  // namespace tarvel::assistant
