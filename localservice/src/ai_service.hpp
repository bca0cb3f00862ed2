// The service side of the assistant: answers model requests (the stand-in's own deterministic
// text, or an outside provider when one is configured) and keeps the summary cache.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.hpp"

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

  // What the operator allows the provider to be asked, whatever the client sends.
  std::string model = "gpt-4o-mini";
  std::int64_t maxTokens = 1024;
  // Per user: requests a minute, and max_tokens a day (reserved when a call is made).
  int requestsPerMinute = 20;
  std::int64_t dailyTokens = 100000;
  // Provider calls at once; a request that gets no turn within the wait is answered 503.
  int parallelCalls = 2;
  std::chrono::milliseconds turnWait{2000};
};

struct Answer {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  Answer(int status = 200, json body = json::object(), Headers headers = {})
      : status(status), body(std::move(body)), headers(std::move(headers)) {}
  int status;
  json body;
  Headers headers;
};

// The provider's request built from the client's by an allow-list: the operator's model,
// max_tokens within the cap, the system text, the one user message, temperature and the
// response format; nothing else the client sent (tools, metadata, …) goes out.
json providerRequest(const json& clientRequest, const Settings& settings);

class AiService {
 public:
  AiService(Settings settings, const Clock& clock);

  // POST /ai/messages: `request` is the client's body (already an object). Calls to an outside
  // provider count against the user's rate and daily budget.
  Answer messages(std::int64_t userId, const json& request);

  std::optional<std::string> cachedSummary(std::int64_t userId, const std::string& threadId,
                                           std::int64_t messageCount,
                                           const std::string& locale) const;
  void storeSummary(std::int64_t userId, const std::string& threadId, std::int64_t messageCount,
                    const std::string& locale, std::string text);

  // The model an outside provider is asked for, whatever the client named; empty for the stand-in.
  std::string providerModel() const {
    return settings_.providerUrl.empty() ? std::string() : settings_.model;
  }

 private:
  Answer fromProvider(const json& request) const;
  // Reserves a call for the user within the rate and the day's budget, or the refusal.
  std::optional<Answer> reserve(std::int64_t userId, std::int64_t tokens);

  Settings settings_;
  const Clock& clock_;

  struct Spending {
    std::deque<std::int64_t> recentCalls;  // times (ms) within the last minute
    std::int64_t day = 0;                  // days since the epoch
    std::int64_t tokens = 0;               // reserved that day
  };
  std::mutex spendMutex_;
  std::map<std::int64_t, Spending> spending_;

  std::mutex turnMutex_;
  std::condition_variable turnFree_;
  int callsRunning_ = 0;
  using Key = std::tuple<std::int64_t, std::string, std::int64_t, std::string>;
  mutable std::mutex mutex_;
  std::map<Key, std::string> summaries_;
};

// The stand-in's answer text for a request (exposed for tests).
std::string standInText(const json& request);

}  // namespace tarvel::ls::ai
