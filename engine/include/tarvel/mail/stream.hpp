#pragma once
// The live change stream's timing rules: how long to wait before reconnecting, when a silent
// stream is given up, and how a mailbox switch retries its alignment.

#include <array>
#include <cstdint>
#include <optional>

namespace tarvel::mail {

inline constexpr std::int64_t kWatchdogIntervalMs = 5000;
inline constexpr std::int64_t kSilenceLimitMs = 40'000;
inline constexpr std::int64_t kHiddenCheckMs = 10'000;
inline constexpr std::int64_t kNotifyDelayMs = 250;
inline constexpr std::int64_t kReconnectBaseMs = 2000;
inline constexpr std::int64_t kReconnectMaxMs = 30'000;

// min(30 s, 2 s × 2^attempt): 2, 4, 8, 16, 30, 30 … seconds.
std::int64_t reconnectDelayMs(std::int64_t attempt);

struct StreamHealth {
  std::int64_t now = 0;
  std::int64_t lastEventMs = 0;
  bool serverSendsPings = false;
  bool reconnectPending = false;
  bool streamOpen = false;
};
enum class WatchdogAction { None, Reconnect, ForceReconnect };
struct WatchdogDecision {
  WatchdogAction action = WatchdogAction::None;
  std::int64_t silentSeconds = 0;  // for ForceReconnect, rounded
};
// A server that never pinged is never judged by silence.
WatchdogDecision watchdog(const StreamHealth& h);

// The attempts of a mailbox switch: the wait before each, and what to do first.
struct RealignAttempt {
  std::int64_t waitMs;
  bool reloadConnections;
  bool forgetAlignment;
};
inline constexpr std::array<RealignAttempt, 4> kRealignPlan = {{
    {0, false, false},
    {450, false, false},
    {1200, true, false},
    {2400, false, true},
}};

}  // namespace tarvel::mail
