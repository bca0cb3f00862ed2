#pragma once
// The model request sent to the service's /ai/messages and the reading of its answer.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::assistant {

// The model a request kind runs on; empty for an unknown kind.
std::string modelForKind(std::string_view kind);

struct ModelRequest {
  std::string kind;
  int maxTokens = 0;
  std::string system;
  std::string user;
  std::optional<double> temperature;
  nlohmann::json responseFormat;  // null unless the answer is structured
};

// The JSON body, fields in the order the service reads them.
std::string requestBody(const ModelRequest& request);
// The model's text, or an error "AI (<status>): <first 420 characters>" / "AI: ongeldig
// antwoord" (code "ai").
Result<std::string> parseAnswer(int status, std::string_view body);
// A Markdown code fence (```json … ```) around a structured answer removed.
std::string stripJsonFence(std::string_view text);

}  // namespace tarvel::assistant
