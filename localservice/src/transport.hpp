// How connections are served. The HTTP library parses and answers requests; this class decides
// which thread does that and when. Connections wait in one epoll set while idle and while their
// request's head arrives, which the reactor reads and checks itself, so a worker only ever runs a
// request whose head is complete and sound (a slow or hostile client holds no worker); a body
// must keep arriving at a minimum rate; change streams leave the workers once their headers are
// out and are written without waiting; each client address may hold a limited number of
// connections and of unfinished heads, beyond which it is answered 503.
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
  std::chrono::milliseconds headTimeout{10000};  // from a head's first byte to its blank line
  // A body may lag behind this rate by the grace time before the request is given up.
  size_t minBodyBytesPerSecond = 8 * 1024;
  std::chrono::milliseconds bodyGrace{10000};
  size_t partialHeadsPerClient = 32;  // connections of one address with an unfinished head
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
  // Reads what arrived of a head and decides: wait for more, hand it to a worker, or refuse it.
  void examineLocked(const std::shared_ptr<Connection>& conn, bool peerGone);
  void refuseLocked(const std::shared_ptr<Connection>& conn, const std::string& answer);
  void countPartialLocked(Connection& conn, bool partial);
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
  std::map<std::string, size_t> partialPerClient_;
  std::deque<std::shared_ptr<Connection>> ready_;
  std::thread reactor_;
  std::vector<std::thread> workers_;
};

}  // namespace tarvel::ls
