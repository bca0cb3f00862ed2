/*
 * Times the reconnects of a mail stream: one function spaces the attempts, the other judges
 * silence from the times it is given, and neither keeps state.
 */
#include "tarvel/mail/stream.hpp"

#include <algorithm>

namespace tarvel::mail {

std::int64_t reconnectDelayMs(std::int64_t attempt) {
  std::int64_t delay = kReconnectBaseMs;
  // Testing the delay as well ends the doubling at the limit, so a huge attempt number can neither
  // overflow nor loop for long.
  for (std::int64_t i = 0; i < attempt && delay < kReconnectMaxMs; ++i) delay *= 2;
  return std::min(delay, kReconnectMaxMs);
}

WatchdogDecision watchdog(const StreamHealth& h) {
  if (h.reconnectPending || !h.serverSendsPings) return {};
  if (!h.streamOpen) return {WatchdogAction::Reconnect, 0};
  const std::int64_t silence = h.now - h.lastEventMs;
  if (silence < kSilenceLimitMs) return {};
  // Math.round: halves go up.
  return {WatchdogAction::ForceReconnect, (silence + 500) / 1000};
}

}  // namespace tarvel::mail
