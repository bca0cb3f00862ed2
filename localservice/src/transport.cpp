#include "transport.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "request_head.hpp"

namespace tarvel::ls {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 16 * 1024;
// A worker sends what it has once this much is waiting (large files), else once per answer.
constexpr size_t kFlushAt = 256 * 1024;
// A stream whose client reads slower than its events arrive is ended beyond this backlog.
constexpr size_t kStreamBacklog = 1024 * 1024;
// After an answer that refused a request whose body was not read, the rest of the body is read
// and dropped for a while, so closing does not reset the connection before the answer arrives.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr size_t kDrainBytes = 4 * 1024 * 1024;
constexpr std::uint64_t kWakeId = 0;
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP;

// A refusal sent from the transport itself, before (or instead of) the HTTP library.
std::string rawAnswer(int status, std::string_view reason, std::string_view code,
                      std::string_view message, std::string_view extraHeaders = {}) {
  std::string body = "{\"error\":\"" + std::string(message) + "\",\"code\":\"" + std::string(code) + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
         "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n" +
         std::string(extraHeaders) + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

const std::string& malformedAnswer() {
  static const std::string answer =
      rawAnswer(400, "Bad Request", "BAD_REQUEST", "Ongeldig verzoek");
  return answer;
}

const std::string& headTooLargeAnswer() {
  static const std::string answer =
      rawAnswer(431, "Request Header Fields Too Large", "HEADERS_TOO_LARGE",
                "De kopregels van het verzoek zijn te groot.");
  return answer;
}

const std::string& headTimeoutAnswer() {
  static const std::string answer = rawAnswer(408, "Request Timeout", "REQUEST_TIMEOUT",
                                              "Het verzoek kwam te langzaam binnen.");
  return answer;
}

const std::string& tooManyPartialAnswer() {
  static const std::string answer =
      rawAnswer(503, "Service Unavailable", "TOO_MANY_CONNECTIONS",
                "De lokale service heeft te veel open verbindingen van dit adres. "
                "Probeer het zo opnieuw.",
                "Retry-After: 2\r\n");
  return answer;
}

std::string chunk(std::string_view text) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", text.size());
  std::string out = size;
  out.append(text);
  out.append("\r\n");
  return out;
}

}  // namespace

class Connection final : public httplib::Stream,
                         public EventSink,
                         public std::enable_shared_from_this<Connection> {
 public:
  // Idle: nothing of a next request yet; Reading: part of a head has arrived.
  enum class State { Idle, Reading, Busy, Streaming, Draining };

  Connection(Transport& transport, int fd, std::uint64_t id, std::string ip, int port)
      : transport_(transport), fd_(fd), id_(id), ip_(std::move(ip)), port_(port) {}

  // httplib::Stream, used by the worker that runs a request.
  bool is_readable() const override {
    return inPos_ < in_.size() || waitFor(POLLIN);
  }
  bool is_writable() const override { return !failed_; }

  // Never past the current request's head and declared body: what follows is the next request's.
  ssize_t read(char* ptr, size_t size) override {
    if (budget_ == 0) return -1;
    if (inPos_ == in_.size()) {
      // The client may wait for what was written so far (100-continue) before sending more.
      if (!flush() || !fill()) {
        // Where the next request would start is unknown now.
        inputBroken_ = true;
        return -1;
      }
    }
    size_t n = std::min({size, in_.size() - inPos_, budget_});
    std::memcpy(ptr, in_.data() + inPos_, n);
    inPos_ += n;
    budget_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (failed_) return -1;
    out_.append(ptr, size);
    if (out_.size() >= kFlushAt && !flush()) return -1;
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = ip_;
    port = port_;
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = 0;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
  }

  socket_t socket() const override { return fd_; }

  // EventSink, used by the hub from any thread once the connection streams.
  bool send(std::string_view text) override {
    std::lock_guard lock(streamMutex_);
    if (ended_) return false;
    queue(chunk(text));
    return !ended_;
  }

  void end() override {
    std::lock_guard lock(streamMutex_);
    if (ended_) return;
    queue("0\r\n\r\n");
    ended_ = true;
    // With a backlog the reactor shuts the socket once the backlog is out.
    if (!closed_ && pending_.empty()) ::shutdown(fd_, SHUT_WR);
  }

  // Sends what a worker wrote, waiting up to the read time-out for room.
  bool flush() {
    size_t sent = 0;
    while (sent < out_.size() && !failed_) {
      ssize_t n = ::send(fd_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (!waitFor(POLLOUT)) failed_ = true;
      } else {
        failed_ = true;
      }
    }
    out_.clear();
    return !failed_;
  }

  bool inputBroken() const { return inputBroken_; }

  std::string_view buffered() const {
    return std::string_view(in_).substr(inPos_);
  }

  // Reads what the socket holds, up to a little more than the largest head; false when the
  // client has gone (what arrived before may still be served).
  bool readHead() {
    in_.erase(0, inPos_);
    inPos_ = 0;
    char buf[kReadChunk];
    while (in_.size() <= kMaxHeadBytes) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        in_.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        return n < 0 && errno == EAGAIN;
      }
    }
    return true;
  }

  // The head in the buffer is whole and sound: the HTTP library may read it and its body.
  void beginRequest(const HeadVerdict& head) {
    in_.erase(0, inPos_);
    inPos_ = 0;
    size_t headBytes = head.headBytes;
    if (head.lengthMissing) {
      // Without a length there is no body; the library would otherwise read to the end of the
      // stream.
      static constexpr std::string_view kNoBody = "Content-Length: 0\r\n";
      in_.insert(headBytes - 2, kNoBody);
      headBytes += kNoBody.size();
    }
    budget_ = headBytes + static_cast<size_t>(head.bodyBytes);
    bodyStart_ = SteadyClock::now();
    bodyReceived_ = 0;
  }

  // Called by the reactor when the socket has room again.
  void onWritable() {
    std::lock_guard lock(streamMutex_);
    if (closed_) return;
    trySend();
    if (!pending_.empty()) return;
    transport_.wantWrite(*this, false);
    if (ended_) ::shutdown(fd_, SHUT_WR);
  }

  static void addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
      const auto& in = reinterpret_cast<const sockaddr_in&>(addr);
      inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
      port = ntohs(in.sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto& in6 = reinterpret_cast<const sockaddr_in6&>(addr);
      inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
      port = ntohs(in6.sin6_port);
    }
    ip = text;
  }

  Transport& transport_;
  const int fd_;
  const std::uint64_t id_;
  const std::string ip_;
  const int port_;

  // Guarded by the transport's mutex.
  State state_ = State::Idle;
  SteadyClock::time_point lastActive_ = SteadyClock::now();
  SteadyClock::time_point headStarted_;
  bool countedPartial_ = false;
  size_t drained_ = 0;

  // Owned by the worker running a request.
  size_t requests_ = 0;
  bool refused_ = false;
  bool closeAfter_ = false;
  std::function<void(std::shared_ptr<EventSink>)> attach_;

  // Guarded by streamMutex_; closed_ is set before the descriptor is closed.
  std::mutex streamMutex_;
  bool ended_ = false;
  bool closed_ = false;

 private:
  bool waitFor(short events) const {
    return waitFor(events, transport_.limits_.readTimeout);
  }

  bool waitFor(short events, std::chrono::milliseconds wait) const {
    pollfd p{fd_, events, 0};
    int timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
    for (;;) {
      int rc = ::poll(&p, 1, timeout);
      if (rc < 0 && errno == EINTR) continue;
      return rc > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }
  }

  bool fill() {
    in_.resize(kReadChunk);
    inPos_ = 0;
    for (;;) {
      ssize_t n = ::recv(fd_, in_.data(), in_.size(), MSG_DONTWAIT);
      if (n > 0) {
        in_.resize(static_cast<size_t>(n));
        bodyReceived_ += static_cast<size_t>(n);
        return true;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(POLLIN, bodyWait())) continue;
      in_.clear();
      return false;
    }
  }

  // How long the body may still pause: a read waits at most the read time-out, and never past the
  // moment the body falls behind the minimum rate.
  std::chrono::milliseconds bodyWait() const {
    const auto& limits = transport_.limits_;
    auto earned = std::chrono::milliseconds(
        limits.minBodyBytesPerSecond == 0
            ? limits.readTimeout.count()
            : static_cast<std::int64_t>(bodyReceived_ * 1000 / limits.minBodyBytesPerSecond));
    auto behindAt = bodyStart_ + limits.bodyGrace + earned;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(behindAt - SteadyClock::now());
    return std::min(left, limits.readTimeout);
  }

  // With streamMutex_ held.
  void queue(std::string text) {
    if (closed_) {
      ended_ = true;
      return;
    }
    bool wasEmpty = pending_.empty();
    pending_.append(text);
    if (wasEmpty) trySend();
    if (pending_.size() > kStreamBacklog) {
      ended_ = true;
      ::shutdown(fd_, SHUT_RDWR);
    } else if (!pending_.empty()) {
      transport_.wantWrite(*this, true);
    }
  }

  void trySend() {
    while (!pending_.empty() && !closed_) {
      ssize_t n = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        pending_.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN) ended_ = true;
        break;
      }
    }
  }

  std::string in_;
  size_t inPos_ = 0;
  size_t budget_ = 0;  // bytes of the current request not yet read
  bool inputBroken_ = false;
  SteadyClock::time_point bodyStart_;
  size_t bodyReceived_ = 0;
  std::string out_;
  bool failed_ = false;
  std::string pending_;
};

namespace {

thread_local Connection* t_current = nullptr;

// Runs each accepted socket's hand-over on the accepting thread: it only registers the socket.
class InlineQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

epoll_event eventFor(std::uint64_t id, std::uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  return ev;
}

}  // namespace

Transport::Transport(TransportLimits limits) : limits_(limits) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wakeFd_ < 0) throw std::runtime_error("cannot create the event set");
  auto wake = eventFor(kWakeId, EPOLLIN);
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wakeFd_, &wake);
  new_task_queue = [] { return new InlineQueue(); };
  // Answers say how long an idle connection is kept and how many requests it may carry.
  set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(limits_.idleTimeout).count());
  set_keep_alive_max_count(limits_.requestsPerConnection);
  reactor_ = std::thread([this] { reactorLoop(); });
  for (size_t i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

Transport::~Transport() {
  closeAll();
  ::close(epoll_);
  ::close(wakeFd_);
}

void Transport::closeAll() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !reactor_.joinable()) return;
    stopping_ = true;
  }
  workAvailable_.notify_all();
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  if (reactor_.joinable()) reactor_.join();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  std::lock_guard lock(mutex_);
  while (!connections_.empty()) {
    auto conn = connections_.begin()->second;
    if (conn->state_ == Connection::State::Streaming) conn->end();
    closeLocked(conn);
  }
  ready_.clear();
}

void Transport::closeAfterAnswer() {
  if (t_current) t_current->closeAfter_ = true;
}

bool Transport::refusedConnection() { return t_current && t_current->refused_; }

void Transport::becomeStream(std::function<void(std::shared_ptr<EventSink>)> attach) {
  if (t_current) t_current->attach_ = std::move(attach);
}

void Transport::widenBacklog() {
  // Listening again on a listening socket only changes its backlog.
  socket_t sock = svr_sock_;
  if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

size_t Transport::openConnections() {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

bool Transport::process_and_close_socket(socket_t sock) {
  int yes = 1;
  // Answers go out as soon as they are written, not after the client's delayed acknowledgement.
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  std::string ip;
  int port = 0;
  if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    Connection::addressOf(addr, ip, port);

  std::lock_guard lock(mutex_);
  if (stopping_) {
    ::close(sock);
    return true;
  }
  auto conn = std::make_shared<Connection>(*this, sock, nextId_++, ip, port);
  size_t& open = perClient_[ip];
  // Still registered, so the client gets an answer (503) instead of a reset.
  conn->refused_ = open >= limits_.connectionsPerClient;
  ++open;
  connections_.emplace(conn->id_, conn);
  auto ev = eventFor(conn->id_, kReadEvents | EPOLLONESHOT);
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, sock, &ev) != 0) closeLocked(conn);
  return true;
}

void Transport::reactorLoop() {
  std::vector<epoll_event> events(256);
  auto lastSweep = SteadyClock::now();
  for (;;) {
    int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 250);
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    for (int i = 0; i < n; ++i) {
      const auto& ev = events[static_cast<size_t>(i)];
      if (ev.data.u64 == kWakeId) continue;
      auto it = connections_.find(ev.data.u64);
      if (it == connections_.end()) continue;
      auto conn = it->second;
      switch (conn->state_) {
        case Connection::State::Idle:
        case Connection::State::Reading: {
          bool open = conn->readHead();
          examineLocked(conn, !open);
          break;
        }
        case Connection::State::Busy:
          break;
        case Connection::State::Streaming:
        case Connection::State::Draining: {
          if (ev.events & EPOLLOUT) conn->onWritable();
          if (ev.events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            // A stream's client sends nothing; data or the end of it means it went away.
            char sink[4096];
            ssize_t got = ::recv(conn->fd_, sink, sizeof sink, MSG_DONTWAIT);
            bool gone = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR);
            if (got > 0) conn->drained_ += static_cast<size_t>(got);
            if (gone || (ev.events & (EPOLLHUP | EPOLLERR)) || conn->drained_ > kDrainBytes)
              closeLocked(conn);
          }
          break;
        }
      }
    }
    auto now = SteadyClock::now();
    if (now - lastSweep >= std::chrono::milliseconds(250)) {
      sweepIdle(now);
      lastSweep = now;
    }
  }
}

void Transport::sweepIdle(SteadyClock::time_point now) {
  std::vector<std::shared_ptr<Connection>> expired;
  std::vector<std::shared_ptr<Connection>> late;
  for (const auto& [id, conn] : connections_) {
    bool idle = conn->state_ == Connection::State::Idle &&
                now - conn->lastActive_ >= limits_.idleTimeout;
    bool drained = conn->state_ == Connection::State::Draining &&
                   now - conn->lastActive_ >= kDrainTime;
    if (idle || drained) expired.push_back(conn);
    if (conn->state_ == Connection::State::Reading &&
        now - conn->headStarted_ >= limits_.headTimeout)
      late.push_back(conn);
  }
  for (const auto& conn : expired) closeLocked(conn);
  for (const auto& conn : late) refuseLocked(conn, headTimeoutAnswer());
}

void Transport::workerLoop() {
  for (;;) {
    std::shared_ptr<Connection> conn;
    {
      std::unique_lock lock(mutex_);
      workAvailable_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (ready_.empty()) return;
      conn = std::move(ready_.front());
      ready_.pop_front();
    }
    serve(conn);
  }
}

void Transport::serve(const std::shared_ptr<Connection>& conn) {
  bool lastOne = ++conn->requests_ >= limits_.requestsPerConnection || conn->refused_;
  {
    std::lock_guard lock(mutex_);
    lastOne = lastOne || stopping_;
  }
  bool clientClosed = false;
  t_current = conn.get();
  bool ok = process_request(*conn, lastOne, clientClosed, nullptr);
  t_current = nullptr;
  if (conn->attach_) {
    if (!conn->flush()) {
      afterRequest(conn, false);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      conn->state_ = Connection::State::Streaming;
      auto ev = eventFor(conn->id_, kReadEvents);
      epoll_ctl(epoll_, EPOLL_CTL_MOD, conn->fd_, &ev);
    }
    auto attach = std::move(conn->attach_);
    attach(conn);
    return;
  }
  bool flushed = conn->flush();
  if (conn->closeAfter_ && flushed) {
    std::lock_guard lock(mutex_);
    ::shutdown(conn->fd_, SHUT_WR);
    conn->state_ = Connection::State::Draining;
    conn->lastActive_ = SteadyClock::now();
    auto ev = eventFor(conn->id_, kReadEvents);
    epoll_ctl(epoll_, EPOLL_CTL_MOD, conn->fd_, &ev);
    return;
  }
  afterRequest(conn, ok && flushed && !clientClosed && !lastOne && !conn->inputBroken());
}

void Transport::afterRequest(const std::shared_ptr<Connection>& conn, bool keep) {
  std::lock_guard lock(mutex_);
  if (!keep || stopping_) {
    closeLocked(conn);
    return;
  }
  conn->state_ = Connection::State::Idle;
  conn->lastActive_ = SteadyClock::now();
  // A pipelined next request may already be buffered; it gets the same checks as any other.
  examineLocked(conn, false);
}

void Transport::examineLocked(const std::shared_ptr<Connection>& conn, bool peerGone) {
  const HeadVerdict head = inspectHead(conn->buffered());
  switch (head.kind) {
    case HeadVerdict::Kind::Complete:
      countPartialLocked(*conn, false);
      conn->beginRequest(head);
      conn->state_ = Connection::State::Busy;
      ready_.push_back(conn);
      workAvailable_.notify_one();
      return;
    case HeadVerdict::Kind::TooLarge:
      refuseLocked(conn, headTooLargeAnswer());
      return;
    case HeadVerdict::Kind::Malformed:
      refuseLocked(conn, malformedAnswer());
      return;
    case HeadVerdict::Kind::Incomplete:
      break;
  }
  if (peerGone) {
    closeLocked(conn);
    return;
  }
  if (!conn->buffered().empty() && conn->state_ != Connection::State::Reading) {
    conn->state_ = Connection::State::Reading;
    conn->headStarted_ = SteadyClock::now();
    countPartialLocked(*conn, true);
    if (partialPerClient_[conn->ip_] > limits_.partialHeadsPerClient) {
      refuseLocked(conn, tooManyPartialAnswer());
      return;
    }
  }
  auto ev = eventFor(conn->id_, kReadEvents | EPOLLONESHOT);
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, conn->fd_, &ev) != 0) closeLocked(conn);
}

void Transport::refuseLocked(const std::shared_ptr<Connection>& conn, const std::string& answer) {
  countPartialLocked(*conn, false);
  // Small enough for the socket's buffer; what does not fit is not waited for.
  [[maybe_unused]] auto sent =
      ::send(conn->fd_, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(conn->fd_, SHUT_WR);
  conn->state_ = Connection::State::Draining;
  conn->lastActive_ = SteadyClock::now();
  auto ev = eventFor(conn->id_, kReadEvents);
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, conn->fd_, &ev) != 0) closeLocked(conn);
}

void Transport::countPartialLocked(Connection& conn, bool partial) {
  if (conn.countedPartial_ == partial) return;
  conn.countedPartial_ = partial;
  size_t& count = partialPerClient_[conn.ip_];
  if (partial) {
    ++count;
  } else if (--count == 0) {
    partialPerClient_.erase(conn.ip_);
  }
}

void Transport::closeLocked(const std::shared_ptr<Connection>& conn) {
  if (connections_.erase(conn->id_) == 0) return;
  if (auto it = perClient_.find(conn->ip_); it != perClient_.end() && --it->second == 0)
    perClient_.erase(it);
  countPartialLocked(*conn, false);
  std::lock_guard streamLock(conn->streamMutex_);
  conn->closed_ = true;
  conn->ended_ = true;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, conn->fd_, nullptr);
  ::close(conn->fd_);
}

void Transport::wantWrite(Connection& conn, bool on) {
  // Only for streaming connections, with their stream mutex held or from the reactor.
  auto ev = eventFor(conn.id_, kReadEvents | (on ? EPOLLOUT : 0u));
  epoll_ctl(epoll_, EPOLL_CTL_MOD, conn.fd_, &ev);
}

}  // namespace tarvel::ls
