/*
 * Admits or refuses password checks by keeping failure counts, running checks and lock times per
 * account and per client address. begin() consults the tables and, when no wait applies, counts
 * the check as running in both and hands out an Attempt. That Attempt reports back once, through
 * failed(), succeeded() or its destructor, and settleKey() then updates both entries. One mutex
 * covers both tables. An Attempt holds a plain pointer to its throttle, so the throttle must
 * outlive it.
 */
#include "sign_in_throttle.hpp"

#include <algorithm>

namespace tarvel::ls {

namespace {

bool idle(const auto& entry, std::int64_t now) {
  return entry.inFlight == 0 && entry.lockedUntilMs <= now;
}

}  // namespace

SignInThrottle::Attempt::Attempt(Attempt&& other) noexcept
    : owner_(other.owner_), account_(std::move(other.account_)), client_(std::move(other.client_)) {
  // The moved-from object must not settle too. begin() relies on this: its temporary Attempt is
  // destroyed while mutex_ is still held, and settling there would lock the mutex a second time.
  other.owner_ = nullptr;
}

SignInThrottle::Attempt::~Attempt() { settle(false, false); }

void SignInThrottle::Attempt::failed() { settle(true, false); }

void SignInThrottle::Attempt::succeeded() { settle(false, true); }

void SignInThrottle::Attempt::settle(bool failed, bool clearAccount) {
  if (!owner_) return;
  owner_->settle(*this, failed, clearAccount);
  owner_ = nullptr;
}

void SignInThrottle::settle(const Attempt& attempt, bool failed, bool clearAccount) {
  std::lock_guard lock(mutex_);
  std::int64_t now = clock_.nowMs();
  settleKey(accounts_, attempt.account_, kPerAccount, now, failed, clearAccount);
  settleKey(clients_, attempt.client_, kPerClient, now, failed, false);
}

std::optional<SignInThrottle::Attempt> SignInThrottle::begin(const std::string& accountKey,
                                                             const std::string& clientAddress,
                                                             Refusal* refusal) {
  std::lock_guard lock(mutex_);
  std::int64_t now = clock_.nowMs();
  std::int64_t wait = waitFor(clients_, clientAddress, kPerClient, now);
  // Looked up after waitFor(), which may just have erased a stale entry.
  auto client = clients_.find(clientAddress);
  const bool clean = client == clients_.end() ||
                     (client->second.failures == 0 && client->second.inFlight == 0);
  if (!clean) wait = std::max(wait, waitFor(accounts_, accountKey, kPerAccount, now));
  if (wait > 0) {
    if (refusal) refusal->retryAfterMs = wait;
    return std::nullopt;
  }
  makeRoom(accounts_, kPerAccount, now);
  makeRoom(clients_, kPerClient, now);
  ++accounts_[accountKey].inFlight;
  ++clients_[clientAddress].inFlight;
  return Attempt(this, accountKey, clientAddress);
}

std::int64_t SignInThrottle::waitFor(Table& table, const std::string& key, const Limits& limits,
                                     std::int64_t now) {
  auto it = table.find(key);
  if (it == table.end()) return 0;
  Entry& entry = it->second;
  if (idle(entry, now) && now - entry.lastFailureMs >= limits.forgetAfterMs) {
    table.erase(it);
    return 0;
  }
  if (entry.lockedUntilMs > now) return entry.lockedUntilMs - now;
  if (entry.failures + entry.inFlight < limits.freeFailures) return 0;
  // A key whose lock has run out gets one try here: with 5 failures and nothing running, the sixth
  // check may start.
  if (entry.inFlight == 0) return 0;
  // Past the free attempts another check of this key is still running; its outcome decides.
  return limits.firstLockMs;
}

void SignInThrottle::settleKey(Table& table, const std::string& key, const Limits& limits,
                               std::int64_t now, bool failed, bool clear) {
  auto it = table.find(key);
  if (it == table.end()) return;
  Entry& entry = it->second;
  // The entry of a running check is still there, because waitFor() and makeRoom() erase only
  // entries with nothing in flight.
  --entry.inFlight;
  if (failed) {
    ++entry.failures;
    entry.lastFailureMs = now;
    int beyond = entry.failures - limits.freeFailures;
    if (beyond > 0) {
      // With 5 free failures, the 6th locks for 1000 ms and the 7th for 2000; the 16th would give
      // 1024000, which is cut to 900000. Capping the shift at 30 keeps the value within 64 bits.
      std::int64_t lock = limits.firstLockMs << std::min(beyond - 1, 30);
      entry.lockedUntilMs = now + std::min(lock, limits.maxLockMs);
    }
  } else if (clear) {
    entry.failures = 0;
    entry.lockedUntilMs = 0;
  }
  if (entry.inFlight == 0 && entry.failures == 0) table.erase(it);
}

void SignInThrottle::makeRoom(Table& table, const Limits& limits, std::int64_t now) {
  if (table.size() < kMaxKeys) return;
  std::erase_if(table, [&](const auto& item) {
    return idle(item.second, now) && now - item.second.lastFailureMs >= limits.forgetAfterMs;
  });
  if (table.size() < kMaxKeys) return;
  // Still full: forget the key whose last failure is oldest among those not locked or running.
  auto oldest = table.end();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->second.inFlight > 0) continue;
    // A key that was never locked has lockedUntilMs 0 and so goes first; the last failure breaks
    // ties.
    if (oldest == table.end() || it->second.lockedUntilMs < oldest->second.lockedUntilMs ||
        (it->second.lockedUntilMs == oldest->second.lockedUntilMs &&
         it->second.lastFailureMs < oldest->second.lastFailureMs)) {
      oldest = it;
    }
  }
  if (oldest != table.end()) table.erase(oldest);
}

}  // namespace tarvel::ls
