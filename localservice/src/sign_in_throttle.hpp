// Slows password guessing down: per account and per client address, a few failed attempts are
// free, then each further failure locks that key for twice as long as the one before. Beyond the
// free attempts only one attempt per key runs at a time, so parallel guesses gain nothing. An
// account's lock holds back only clients that have failed before: a guesser elsewhere cannot lock
// the owner out.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "clock.hpp"

namespace tarvel::ls {

class SignInThrottle {
 public:
  struct Limits {
    int freeFailures;
    std::int64_t firstLockMs;
    std::int64_t maxLockMs;
    std::int64_t forgetAfterMs;  // a key without failures for this long starts afresh
  };
  static constexpr Limits kPerAccount{5, 1000, 15 * 60 * 1000, 60 * 60 * 1000};
  // Several people may share an address, so it gets more room than one account.
  static constexpr Limits kPerClient{20, 1000, 15 * 60 * 1000, 60 * 60 * 1000};
  static constexpr size_t kMaxKeys = 10000;

  explicit SignInThrottle(const Clock& clock) : clock_(clock) {}

  // One password check. Holds its keys' places until it is settled or goes away.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();

    void failed();
    // Clears the account's failures; the client's stay, so one good account cannot wash them out.
    void succeeded();

   private:
    friend class SignInThrottle;
    Attempt(SignInThrottle* owner, std::string account, std::string client)
        : owner_(owner), account_(std::move(account)), client_(std::move(client)) {}
    void settle(bool failed, bool clearAccount);

    SignInThrottle* owner_;
    std::string account_;
    std::string client_;
  };

  struct Refusal {
    std::int64_t retryAfterMs;
  };

  // An attempt when both keys may try now (the account's lock does not count for a client with no
  // failures and no attempt running); otherwise how long to wait.
  std::optional<Attempt> begin(const std::string& accountKey, const std::string& clientAddress,
                               Refusal* refusal);

 private:
  struct Entry {
    int failures = 0;
    int inFlight = 0;
    std::int64_t lockedUntilMs = 0;
    std::int64_t lastFailureMs = 0;
  };
  using Table = std::map<std::string, Entry>;

  // 0 when the key may try now, else the milliseconds until it may.
  static std::int64_t waitFor(Table& table, const std::string& key, const Limits& limits,
                              std::int64_t now);
  static void settleKey(Table& table, const std::string& key, const Limits& limits,
                        std::int64_t now, bool failed, bool clear);
  void settle(const Attempt& attempt, bool failed, bool clearAccount);
  static void makeRoom(Table& table, const Limits& limits, std::int64_t now);

  const Clock& clock_;
  std::mutex mutex_;
  Table accounts_;
  Table clients_;
};

}  // namespace tarvel::ls
