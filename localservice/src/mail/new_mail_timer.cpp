/*
 * Delivers one generated message to every mailbox per round and publishes a mail.new event to that
 * mailbox's user. A background thread repeats rounds until stop() sets the flag it shares under
 * the mutex and joins it. A zero or negative interval starts no thread, so rounds then happen only
 * through direct calls of deliverRound().
 */
#include "mail/new_mail_timer.hpp"

#include <iostream>

namespace tarvel::ls::mail {

NewMailTimer::NewMailTimer(MailStore& store, EventHub& events, const Clock& clock,
                           std::chrono::milliseconds every)
    : store_(store), events_(events), clock_(clock), every_(every) {
  if (every_.count() > 0) thread_ = std::thread([this] { loop(); });
}

NewMailTimer::~NewMailTimer() { stop(); }

void NewMailTimer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  // After the first join the thread is no longer joinable, so the destructor may call stop()
  // again.
  if (thread_.joinable()) thread_.join();
}

int NewMailTimer::deliverRound() {
  int delivered = 0;
  for (const auto& [userId, c] : store_.mailboxes()) {
    std::int64_t n = ++count_;
    SampleOwner owner{c.id, c.provider, c.email, c.displayName};
    // Every other message answers the user's latest sent mail.
    auto sent = n % 2 == 0 ? store_.latestSentThread(c.id) : std::nullopt;
    SampleThread arrived =
        arrivingMail(owner, n, clock_.nowMs(), sent ? std::optional(sent->first) : std::nullopt,
                     sent ? sent->second : "Nieuw bericht " + std::to_string(n));
    Message m = store_.deliver(owner, arrived);
    events_.publish(userId, "mail.new", {{"connectionId", c.id}, {"threadId", m.threadId}, {"mailId", m.id}});
    ++delivered;
  }
  return delivered;
}

void NewMailTimer::loop() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, every_, [this] { return stopped_; })) {
    // Unlocked during the round so stop() can set the flag at once; its join still waits for the
    // round to finish.
    lock.unlock();
    try {
      deliverRound();
    } catch (const std::exception& e) {
      std::cerr << "[tarvel-localservice] new mail: " << e.what() << std::endl;
    }
    lock.lock();
  }
}

}  // namespace tarvel::ls::mail
