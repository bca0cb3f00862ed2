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

#include "loopback.hpp"

namespace {

using namespace tarvel::bench;

// The request count and the latencies, in milliseconds, include failed exchanges; errors says how
// many of them failed.
struct PhaseResult {
  int clients = 0;
  size_t requests = 0;
  size_t errors = 0;
  double seconds = 0;
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
};

// Runs one thread per client, each with its own connection and its own latency list, so recording
// a time needs no lock. The lists are merged only after all threads have joined.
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
      // fetch_add hands out the old value, so with a budget of 2000 the tickets 0 to 1999 pass and
      // each thread stops on a later one. The counter therefore overshoots, and the request count
      // is taken from the latencies instead. The deadline is checked between exchanges, so one
      // under way can run past it.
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
    // Picks by rank from the sorted times: of 2000 values p50 is at index 1000 and p99 at index
    // 1980.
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
      // The socket has to outlive this Client, so it is taken over here and closed in the
      // destructor. It is kept even if the answer was not 200.
      int fd = client.release();
      if (fd >= 0) fds.push_back(fd);
    }
    // Starts once fds is complete; the list does not change afterwards, so the thread reads it
    // without a lock.
    drain = std::thread([this] {
      std::vector<pollfd> polls;
      for (int fd : fds) polls.push_back({fd, POLLIN, 0});
      char sink[4096];
      while (!stop.load()) {
        // The 100 ms limit lets the loop notice stop even when no stream sends anything.
        if (poll(polls.data(), polls.size(), 100) <= 0) continue;
        for (auto& p : polls) {
          if (p.fd >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            // poll skips negative descriptors. Without this an ended stream would be reported as
            // ready on every round and the loop would spin.
            if (recv(p.fd, sink, sizeof sink, 0) <= 0) p.fd = -1;
          }
        }
      }
    });
    return ok;
  }

  ~OpenStreams() {
    // The thread must be gone before the sockets close, or it could read from a descriptor number
    // that has been reused.
    stop = true;
    if (drain.joinable()) drain.join();
    for (int fd : fds) close(fd);
  }
};


}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tarvel_localservice_load <tarvel-localservice> [--streams N] "
                 "[--seconds S]\n";
    return 2;
  }
  std::string binary = argv[1];
  int streamCount = 200;
  // Caps each phase, not the run. Seven phases of 15 s come to about 105 s, well below the alarm
  // at 15 * 12 + 60 = 240 s.
  double capSeconds = 15;
  // Flags are read in pairs, so a last flag without a value is ignored, as is an unknown one with
  // its value.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--streams") streamCount = std::atoi(argv[i + 1]);
    if (flag == "--seconds") capSeconds = std::atof(argv[i + 1]);
  }
  // Writing to a connection the service has closed then fails as an error instead of ending the
  // whole run.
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
    // The budget grows more slowly than the clients: about 500, 250 and 125 requests each.
    const std::vector<std::pair<int, size_t>> plan = {{4, 2000}, {16, 4000}, {64, 8000}};
    std::vector<PhaseResult> alone;
    for (auto [clients, budget] : plan) alone.push_back(runPhase(clients, budget, capSeconds, request));
    printTable("GET /api/users/me, signed in", alone);

    // Lives until the end of this block, so the streams stay open through the second set of phases
    // and close before the service is told to stop.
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
  // Waits for the service to exit so that it no longer writes into the directory removed next.
  waitpid(child, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
