/*
 * Keeps the open streams per user and writes event frames to them. One mutex guards the map and is
 * held while sending, so publish, attach and the ping thread take turns and a user's streams see
 * events in the same order. A stream that refuses a frame is dropped on the spot, while endStreams
 * and stop take streams out under the lock and end them after releasing it.
 */
#include "event_hub.hpp"

namespace tarvel::ls {

std::string sseFrame(std::string_view event, const nlohmann::json& data) {
  // dump() escapes newlines, so the data is always one line.
  return "event: " + std::string(event) + "\ndata: " +
         data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

// pinger_ is the last member, so the thread starts when the mutex, the flag and the map already
// exist.
EventHub::EventHub(const Clock& clock, std::chrono::milliseconds pingEvery,
                   std::optional<std::chrono::milliseconds> silentAfter)
    : clock_(clock), pingEvery_(pingEvery), silentAfter_(silentAfter), pinger_([this] { pingLoop(); }) {}

bool EventHub::silent(const Stream& stream) const {
  return silentAfter_ && std::chrono::steady_clock::now() - stream.opened >= *silentAfter_;
}

EventHub::~EventHub() { stop(); }

void EventHub::attach(std::int64_t userId, std::shared_ptr<EventSink> sink) {
  std::string hello = sseFrame("hello", {{"at", isoTime(clock_.nowMs())}});
  // Greeting and adding happen under one lock, so no published event can come before the hello.
  std::lock_guard lock(mutex_);
  if (stopped_ || !sink->send(hello)) {
    sink->end();
    return;
  }
  streams_[userId].push_back({std::move(sink), std::chrono::steady_clock::now()});
}

size_t EventHub::publish(std::int64_t userId, std::string_view event, const nlohmann::json& data) {
  std::string frame = sseFrame(event, data);
  std::lock_guard lock(mutex_);
  auto it = streams_.find(userId);
  if (it == streams_.end()) return 0;
  auto& sinks = it->second;
  // Streams that ended (client gone, too slow) are dropped here.
  size_t reached = 0;
  std::erase_if(sinks, [&](const Stream& s) {
    // A silenced stream stays in the list but does not count as reached.
    if (silent(s)) return false;
    if (!s.sink->send(frame)) return true;
    ++reached;
    return false;
  });
  if (sinks.empty()) streams_.erase(it);
  return reached;
}

size_t EventHub::openStreams(std::int64_t userId) {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(userId);
  return it == streams_.end() ? 0 : it->second.size();
}

size_t EventHub::endStreams(std::int64_t userId) {
  std::vector<Stream> open;
  {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(userId);
    if (it == streams_.end()) return 0;
    open.swap(it->second);
    streams_.erase(it);
  }
  for (auto& s : open) s.sink->end();
  return open.size();
}

void EventHub::stop() {
  std::map<std::int64_t, std::vector<Stream>> open;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    open.swap(streams_);
  }
  wake_.notify_all();
  // Joined without the lock, since pingLoop needs it to wake and see stopped_.
  if (pinger_.joinable()) pinger_.join();
  for (auto& [user, sinks] : open) {
    for (auto& s : sinks) s.sink->end();
  }
}

void EventHub::pingLoop() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    // Gives up the mutex while waiting and returns true as soon as stop has set the flag.
    if (wake_.wait_for(lock, pingEvery_, [this] { return stopped_; })) break;
    std::string frame = sseFrame("ping", {{"at", isoTime(clock_.nowMs())}});
    for (auto it = streams_.begin(); it != streams_.end();) {
      std::erase_if(it->second, [&](const Stream& s) { return !silent(s) && !s.sink->send(frame); });
      it = it->second.empty() ? streams_.erase(it) : std::next(it);
    }
  }
}

}  // namespace tarvel::ls
