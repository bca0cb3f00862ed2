// How connections are served. The HTTP library parses and answers requests; this class decides
// which thread does that and when. Idle keep-alive connections wait in one epoll set instead of
// each holding a worker, so a worker only ever runs a request that has arrived; change streams
// leave the workers once their headers are out and are written without waiting; each client
// address may hold a limited number of connections, beyond which it is answered 503.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_hub.hpp"

namespace tarvel::ls {

struct TransportLimits {
  size_t workers = 8;
  size_t connectionsPerClient = 512;
  std::chrono::milliseconds idleTimeout{5000};  // an idle keep-alive connection is closed after
  std::chrono::milliseconds readTimeout{5000};  // one read or write of a request may wait this long
  size_t requestsPerConnection = 1000;
};

class Connection;

class Transport : public httplib::Server {
 public:
  explicit Transport(TransportLimits limits);
  ~Transport() override;

  // Ends open streams and connections and joins the workers. Call after stop() and after the
  // listening thread has returned.
  void closeAll();

  // For handlers, on the worker thread running the request:
  // - the connection is closed after this answer (its body may not have been read);
  static void closeAfterAnswer();
  // - the connection was accepted beyond its client's limit and must be refused;
  static bool refusedConnection();
  // - once the headers are out, the connection becomes a stream handed to `attach`.
  static void becomeStream(std::function<void(std::shared_ptr<EventSink>)> attach);

  size_t openConnections();
  // After binding: room for many clients connecting at once (the library asks for only 5).
  void widenBacklog();

 private:
  friend class Connection;

  bool process_and_close_socket(socket_t sock) override;

  void reactorLoop();
  void workerLoop();
  void serve(const std::shared_ptr<Connection>& conn);
  void afterRequest(const std::shared_ptr<Connection>& conn, bool keep);
  void sweepIdle(std::chrono::steady_clock::time_point now);
  void closeLocked(const std::shared_ptr<Connection>& conn);
  void wantWrite(Connection& conn, bool on);

  TransportLimits limits_;
  int epoll_ = -1;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  bool stopping_ = false;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<Connection>> connections_;
  std::map<std::string, size_t> perClient_;
  std::deque<std::shared_ptr<Connection>> ready_;
  std::thread reactor_;
  std::vector<std::thread> workers_;
};

}  // namespace tarvel::ls
