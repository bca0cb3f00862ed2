// The mail requests' switches for tests: a delay, a share of failures and Outlook throttling, so
// the interface's retries can be exercised against a real service.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#include "config.hpp"

namespace tarvel::ls::mail {

class MailSwitches {
 public:
  explicit MailSwitches(const Config& config);

  // Runs before a mail request of `provider` ("" when it names none): waits, then throws the
  // switched-on failure (ApiError 503, or 429 OUTLOOK_THROTTLED for Outlook).
  void before(const std::string& provider);
  // Runs before a send: throws ApiError 503 while switched-on send failures remain.
  void beforeSend();

 private:
  std::chrono::milliseconds delay_;
  double failureRate_;
  int sendFailuresLeft_;
  int throttleSeconds_;
  int throttleEvery_;
  std::mutex mutex_;
  std::mt19937_64 random_{20250101};
  std::int64_t outlookRequests_ = 0;
};

}  // namespace tarvel::ls::mail
