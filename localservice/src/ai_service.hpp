// The service side of the assistant: answers model requests (the stand-in's own deterministic
// text, or an outside provider when one is configured) and keeps the summary cache.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

namespace tarvel::ls::ai {

using json = nlohmann::json;

enum class Mode {
  Off,      // every model request is refused
  StandIn,  // the service answers itself, from the request's shape and never its mail text
};

// Failures to switch on for tests of the client's offline fallback.
enum class Failure { None, ServerError, NoText, Slow };

struct Settings {
  Mode mode = Mode::StandIn;
  // An outside provider, used instead of the stand-in when both are set. The key comes from the
  // environment only and is never logged or answered.
  std::string providerUrl;
  std::string providerKey;
  Failure failure = Failure::None;
  std::chrono::milliseconds slowDelay{4000};
};

struct Answer {
  int status = 200;
  json body;
};

class AiService {
 public:
  explicit AiService(Settings settings);

  // POST /ai/messages: `request` is the client's body (already an object).
  Answer messages(const json& request) const;

  std::optional<std::string> cachedSummary(std::int64_t userId, const std::string& threadId,
                                           std::int64_t messageCount,
                                           const std::string& locale) const;
  void storeSummary(std::int64_t userId, const std::string& threadId, std::int64_t messageCount,
                    const std::string& locale, std::string text);

 private:
  Answer fromProvider(const json& request) const;

  Settings settings_;
  using Key = std::tuple<std::int64_t, std::string, std::int64_t, std::string>;
  mutable std::mutex mutex_;
  std::map<Key, std::string> summaries_;
};

// The stand-in's answer text for a request (exposed for tests).
std::string standInText(const json& request);

}  // namespace tarvel::ls::ai
