// A switch for tests: new mail arrives in every connected mailbox on a timer and is announced on
// the owner's change streams, as a provider's push would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "clock.hpp"
#include "event_hub.hpp"
#include "mail/mail_store.hpp"

namespace tarvel::ls::mail {

class NewMailTimer {
 public:
  NewMailTimer(MailStore& store, EventHub& events, const Clock& clock, std::chrono::milliseconds every);
  ~NewMailTimer();
  NewMailTimer(const NewMailTimer&) = delete;
  NewMailTimer& operator=(const NewMailTimer&) = delete;

  // One round now: a message for every mailbox; returns how many arrived.
  int deliverRound();
  void stop();

 private:
  void loop();

  MailStore& store_;
  EventHub& events_;
  const Clock& clock_;
  std::chrono::milliseconds every_;
  std::int64_t count_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::thread thread_;
};

}  // namespace tarvel::ls::mail
