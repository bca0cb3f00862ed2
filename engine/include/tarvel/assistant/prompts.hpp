#pragma once
// The prompt blocks the service requests are assembled from, the tone greetings the offline
// rules share, and the free-prompt operation (writeFromPrompt) on both paths.

#include <optional>
#include <string>
#include <string_view>

#include "tarvel/assistant/protocol.hpp"

namespace tarvel::assistant {

// "English" for "en", else "Dutch (Nederlands)".
std::string promptLanguage(std::string_view locale);
std::string writingStandardBlock(std::string_view locale);
std::string markdownBlock();
std::string toneBlock(std::string_view tone);
std::string qualityBlock();
std::string outputBlock(const std::optional<std::string>& signature);
std::string lengthGuide(std::string_view length);

// "Hoi Jan," / "Geachte Jan," … for the first word of a name or address.
std::string toneGreeting(std::string_view tone, std::string_view nameOrAddress);
std::string toneClosing(std::string_view tone);

enum class PromptKind { DayBrief, AutoLabel, Ask, Plain };
PromptKind classifyPrompt(std::string_view prompt);

// How the service's answer to a free prompt is finished.
enum class Finish { PolishText, PolishMailText, Trim };
struct PromptRequest {
  ModelRequest request;
  Finish finish;
};
PromptRequest writeFromPromptRequest(std::string_view prompt, std::string_view locale);
std::string finishAnswer(Finish finish, std::string_view answer);
// The offline answer to a free prompt.
std::string writeFromPromptOffline(std::string_view prompt, std::string_view locale);

}  // namespace tarvel::assistant
