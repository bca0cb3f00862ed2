/*
 * Turns the configured mail switches into delays and thrown ApiErrors. Decisions are made under
 * one mutex, since requests share the random generator and counters; the sleep and the throws
 * happen outside it.
 */
#include "mail/test_switches.hpp"

#include <thread>

#include "api.hpp"

namespace tarvel::ls::mail {

// Raising throttleEvery_ to at least 1 keeps the modulo in before() from dividing by zero.
MailSwitches::MailSwitches(const Config& config)
    : delay_(config.mailDelay),
      failureRate_(config.mailFailureRate),
      sendFailuresLeft_(config.sendFailures),
      throttleSeconds_(config.outlookThrottleSeconds),
      throttleEvery_(std::max(1, config.outlookThrottleEvery)) {}

void MailSwitches::before(const std::string& provider) {
  if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
  bool fail = false, throttle = false;
  {
    std::lock_guard lock(mutex_);
    if (failureRate_ > 0) fail = std::uniform_real_distribution<double>(0, 1)(random_) < failureRate_;
    // Counts just the Outlook requests that did not fail: with throttleEvery_ 3, the 3rd and 6th
    // are throttled.
    if (!fail && throttleSeconds_ > 0 && provider == "outlook")
      throttle = ++outlookRequests_ % throttleEvery_ == 0;
  }
  if (fail) {
    throw ApiError(503, "De mailserver is even niet bereikbaar. Probeer het zo opnieuw.",
                   "MAIL_UNAVAILABLE");
  }
  if (throttle) {
    throw ApiError(429,
                   "OUTLOOK_THROTTLED:" + std::to_string(throttleSeconds_) +
                       ":Outlook beperkt tijdelijk het aantal verzoeken.",
                   "OUTLOOK_THROTTLED");
  }
}

void MailSwitches::beforeSend() {
  {
    std::lock_guard lock(mutex_);
    // Starting from 2, the first two sends throw and later ones pass.
    if (sendFailuresLeft_ <= 0) return;
    --sendFailuresLeft_;
  }
  throw ApiError(503, "De mailserver nam het bericht niet aan. Probeer het zo opnieuw.",
                 "MAIL_UNAVAILABLE");
}

}  // namespace tarvel::ls::mail
