/*
 * Builds the JSON request for the model service and turns the status and body that come back into
 * answer text or an Error. requestBody takes the model name from modelForKind; parseAnswer checks
 * the status first and the shape of the body second. stripJsonFence is a separate step for callers
 * that expect JSON inside the answer text, as parseInstantReplies does.
 */
#include "tarvel/assistant/protocol.hpp"

#include "scan.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::assistant {

std::string modelForKind(std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kModels[] = {
      {"summary", "gpt-4o-mini"},
      {"instant-replies", "gpt-4.1"},
      {"day-brief", "gpt-4o-mini"},
      {"auto-label", "gpt-4o-mini"},
      {"ask-search", "gpt-4o-mini"},
      {"write-from-prompt", "gpt-4.1"},
      {"expand", "gpt-4.1"},
      {"ghost-complete", "gpt-4o-mini"},
      {"rewrite", "gpt-4.1"},
      {"rewrite-retry", "gpt-4.1"},
      {"compose", "gpt-4.1"},
      {"compose-retry", "gpt-4.1"},
      {"translate-polish", "gpt-4.1"},
      {"translate", "gpt-4.1"},
      {"awaiting-reply", "gpt-4o-mini"},
  };
  for (auto [k, model] : kModels)
    if (k == kind) return std::string(model);
  // An unlisted kind yields an empty model name, so a new kind needs its own row above.
  return {};
}

std::string requestBody(const ModelRequest& r) {
  nlohmann::ordered_json body;
  body["model"] = modelForKind(r.kind);
  body["max_tokens"] = r.maxTokens;
  body["system"] = r.system;
  body["messages"] = nlohmann::ordered_json::array({{{"role", "user"}, {"content", r.user}}});
  body["kind"] = r.kind;
  if (r.temperature) body["temperature"] = *r.temperature;
  if (!r.responseFormat.is_null()) body["response_format"] = r.responseFormat;
  return body.dump();
}

Result<std::string> parseAnswer(int status, std::string_view body) {
  // With exceptions off, malformed JSON becomes a discarded value that fails is_object(), so both
  // checks below need no try block.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (status < 200 || status > 299) {
    // A body that is not JSON, such as a gateway's HTML page, is quoted as it came, cut to keep
    // the message short.
    std::string detail = json.is_object() && json.contains("error") && json["error"].is_string()
                             ? json["error"].get<std::string>()
                             : std::string(body);
    return Error{"ai", "AI (" + std::to_string(status) + "): " + text::cutUtf16(detail, 420)};
  }
  if (!json.is_object() || !json.contains("text") || !json["text"].is_string())
    return Error{"ai", "AI: ongeldig antwoord"};
  return json["text"].get<std::string>();
}

std::string stripJsonFence(std::string_view input) {
  std::string_view s = text::trim(input);
  if (s.substr(0, 3) != "```") return std::string(s);
  s.remove_prefix(3);
  if (detail::lowerAsciiCopy(s.substr(0, 4)) == "json") s.remove_prefix(4);
  s = text::trim(s);
  // The closing fence is optional, so an answer that lacks it still loses its opening one.
  if (s.size() >= 3 && s.substr(s.size() - 3) == "```") s.remove_suffix(3);
  return std::string(text::trim(s));
}

}  // namespace tarvel::assistant
