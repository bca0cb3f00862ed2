// Load figures for the local service as a whole program: starts the real binary on a free
// loopback port, signs a user in, and measures a cheap authenticated GET from keep-alive clients,
// first alone and then beside open change streams. Bounded: every phase has a request budget and
// a time cap, and the whole run ends itself.
//
//   tarvel_localservice_load <path to tarvel-localservice> [--streams N] [--seconds S]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int g_port = 0;

int connectLoopback() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(g_port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  timeval tv{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

bool sendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

struct Reply {
  int status = 0;
  bool close = false;
  std::string body;
};

// One HTTP/1.1 client connection that reuses its socket while the server keeps it open.
class Client {
 public:
  ~Client() { reset(); }

  std::optional<Reply> exchange(const std::string& request, bool headersOnly = false) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      bool fresh = fd_ < 0;
      if (fresh && (fd_ = connectLoopback()) < 0) return std::nullopt;
      if (auto reply = tryExchange(request, headersOnly)) {
        if (reply->close) reset();
        return reply;
      }
      reset();
      // A kept connection may have been closed by the server while idle: retry once, fresh.
      if (fresh) return std::nullopt;
    }
    return std::nullopt;
  }

  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
  }

  bool fill() {
    char chunk[16384];
    ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  std::optional<Reply> tryExchange(const std::string& request, bool headersOnly) {
    if (!sendAll(fd_, request)) return std::nullopt;
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    Reply reply;
    if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return std::nullopt;
    reply.status = std::atoi(head.c_str() + 9);
    std::string lowerHead = head;
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    reply.close = lowerHead.find("\r\nconnection: close") != std::string::npos;
    if (headersOnly) return reply;
    size_t length = 0;
    if (auto at = lowerHead.find("\r\ncontent-length:"); at != std::string::npos)
      length = std::strtoul(lowerHead.c_str() + at + 17, nullptr, 10);
    while (buffer_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    reply.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return reply;
  }

  int fd_ = -1;
  std::string buffer_;
};

std::string hostHeader() { return "Host: 127.0.0.1:" + std::to_string(g_port) + "\r\n"; }

std::string registerUser() {
  std::string body = R"({"email":"load@example.nl","password":"geheim-1234"})";
  std::string request = "POST /api/users/register HTTP/1.1\r\n" + hostHeader() +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  Client client;
  auto reply = client.exchange(request);
  if (!reply || reply->status != 201) return {};
  auto at = reply->body.find("\"token\":\"");
  if (at == std::string::npos) return {};
  at += 9;
  return reply->body.substr(at, reply->body.find('"', at) - at);
}

struct PhaseResult {
  int clients = 0;
  size_t requests = 0;
  size_t errors = 0;
  double seconds = 0;
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
};

PhaseResult runPhase(int clients, size_t budget, double capSeconds, const std::string& request) {
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::atomic<size_t> errors{0};
  std::atomic<size_t> issued{0};
  auto started = Clock::now();
  auto deadline = started + std::chrono::duration<double>(capSeconds);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      Client client;
      auto& mine = latencies[static_cast<size_t>(c)];
      while (issued.fetch_add(1) < budget && Clock::now() < deadline) {
        auto t0 = Clock::now();
        auto reply = client.exchange(request);
        auto t1 = Clock::now();
        if (!reply || reply->status != 200) ++errors;
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
    });
  }
  for (auto& t : threads) t.join();
  PhaseResult out;
  out.clients = clients;
  out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  out.requests = all.size();
  out.errors = errors.load();
  if (!all.empty()) {
    out.p50Ms = all[all.size() / 2];
    out.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    out.maxMs = all.back();
  }
  return out;
}

void printTable(const std::string& title, const std::vector<PhaseResult>& rows) {
  std::printf("\n%s\n", title.c_str());
  std::printf("| clients (keep-alive) | requests | throughput | p50 | p99 | max | errors |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const auto& r : rows) {
    std::printf("| %d | %zu | %.0f req/s | %.2f ms | %.2f ms | %.1f ms | %zu |\n", r.clients,
                r.requests, r.seconds > 0 ? static_cast<double>(r.requests) / r.seconds : 0.0,
                r.p50Ms, r.p99Ms, r.maxMs, r.errors);
  }
  std::fflush(stdout);
}

// Streams stay open on their own sockets; one thread reads and discards what they receive.
struct OpenStreams {
  std::vector<int> fds;
  std::atomic<bool> stop{false};
  std::thread drain;

  size_t open(int count, const std::string& token) {
    std::string request = "GET /api/mail/events?access_token=" + token + " HTTP/1.1\r\n" +
                          hostHeader() + "Accept: text/event-stream\r\n\r\n";
    size_t ok = 0;
    for (int i = 0; i < count; ++i) {
      Client client;
      auto reply = client.exchange(request, true);
      if (reply && reply->status == 200) ++ok;
      int fd = client.release();
      if (fd >= 0) fds.push_back(fd);
    }
    drain = std::thread([this] {
      std::vector<pollfd> polls;
      for (int fd : fds) polls.push_back({fd, POLLIN, 0});
      char sink[4096];
      while (!stop.load()) {
        if (poll(polls.data(), polls.size(), 100) <= 0) continue;
        for (auto& p : polls) {
          if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            if (recv(p.fd, sink, sizeof sink, 0) <= 0) p.fd = -1;
          }
        }
      }
    });
    return ok;
  }

  ~OpenStreams() {
    stop = true;
    if (drain.joinable()) drain.join();
    for (int fd : fds) close(fd);
  }
};

pid_t startService(const std::string& binary, const std::filesystem::path& dataDir, int& port) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> args = {binary,       "--port", "0", "--data-dir", dataDir.string(),
                                   "--password-hash", "fast"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return -1;
  }
  std::string line;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  auto colon = line.rfind(':');
  port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tarvel_localservice_load <tarvel-localservice> [--streams N] "
                 "[--seconds S]\n";
    return 2;
  }
  std::string binary = argv[1];
  int streamCount = 200;
  double capSeconds = 15;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--streams") streamCount = std::atoi(argv[i + 1]);
    if (flag == "--seconds") capSeconds = std::atof(argv[i + 1]);
  }
  signal(SIGPIPE, SIG_IGN);
  // However the service behaves, the run ends.
  alarm(static_cast<unsigned>(capSeconds * 12 + 60));

  char dirTemplate[] = "/tmp/tarvel-load-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  std::filesystem::path dir = dirTemplate;
  pid_t child = startService(binary, dir / "data", g_port);
  if (child <= 0 || g_port <= 0) {
    std::cerr << "the service did not start\n";
    return 1;
  }

  int status = 0;
  std::string token = registerUser();
  if (token.empty()) {
    std::cerr << "could not register the load user\n";
    status = 1;
  } else {
    std::string request = "GET /api/users/me HTTP/1.1\r\n" + hostHeader() +
                          "Authorization: Bearer " + token + "\r\n\r\n";
    runPhase(4, 200, capSeconds, request);  // warm-up
    const std::vector<std::pair<int, size_t>> plan = {{4, 2000}, {16, 4000}, {64, 8000}};
    std::vector<PhaseResult> alone;
    for (auto [clients, budget] : plan) alone.push_back(runPhase(clients, budget, capSeconds, request));
    printTable("GET /api/users/me, signed in", alone);

    OpenStreams streams;
    size_t opened = streams.open(streamCount, token);
    std::vector<PhaseResult> beside;
    for (auto [clients, budget] : plan)
      beside.push_back(runPhase(clients, budget, capSeconds, request));
    printTable("The same with " + std::to_string(streamCount) + " change streams open (" +
                   std::to_string(opened) + " answered 200)",
               beside);
  }

  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
