// The change stream's fan-out: every open stream of a user receives the events published for
// that user, as server-sent events. Streams are written without waiting: a stream that cannot
// keep up is ended rather than allowed to hold anyone else up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.hpp"

namespace tarvel::ls {

// One open stream as the transport provides it.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Queues text for the client; false once the stream has ended.
  virtual bool send(std::string_view text) = 0;
  // Ends the response cleanly; the client sees the stream close.
  virtual void end() = 0;
};

// "event: <name>\ndata: <json>\n\n"
std::string sseFrame(std::string_view event, const nlohmann::json& data);

class EventHub {
 public:
  // pingEvery: how often every stream gets a "ping", so clients can tell a silent stream from a
  // dead one.
  // silentAfter (a switch for tests): a stream gets nothing more, pings included, once it has
  // been open this long.
  EventHub(const Clock& clock, std::chrono::milliseconds pingEvery,
           std::optional<std::chrono::milliseconds> silentAfter = std::nullopt);
  ~EventHub();
  EventHub(const EventHub&) = delete;
  EventHub& operator=(const EventHub&) = delete;

  // Adds a stream of the user and greets it with "hello". Ended at once when the hub stopped.
  void attach(std::int64_t userId, std::shared_ptr<EventSink> sink);
  // Sends the event to every open stream of the user; returns how many received it.
  size_t publish(std::int64_t userId, std::string_view event, const nlohmann::json& data);
  size_t openStreams(std::int64_t userId);
  // Ends every open stream of the user (an account that was deleted); returns how many.
  size_t endStreams(std::int64_t userId);
  // Ends every stream and refuses new ones.
  void stop();

 private:
  void pingLoop();
  struct Stream {
    std::shared_ptr<EventSink> sink;
    std::chrono::steady_clock::time_point opened;
  };
  bool silent(const Stream& stream) const;

  const Clock& clock_;
  std::chrono::milliseconds pingEvery_;
  std::optional<std::chrono::milliseconds> silentAfter_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::map<std::int64_t, std::vector<Stream>> streams_;
  std::thread pinger_;
};

}  // namespace tarvel::ls
