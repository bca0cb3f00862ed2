// Mail figures for the local service as a whole program: the first page of 100 threads of a
// large sample mailbox (several thousand threads), and how long a sent mail takes to reach a
// client holding the change stream. Loopback only; every wait is bounded.
//
//   tarvel_localservice_mail <path to tarvel-localservice> [--loads N] [--sends N]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <regex>

#include "loopback.hpp"

namespace {

using namespace tarvel::bench;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so sorting leaves the caller's samples in order. The percentiles are plain
// positions in the sorted list: with 200 samples p50 is index 100, p95 is index 190 and the
// maximum is index 199.
void printFigures(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) {
    std::printf("| %s | no samples | | |\n", what);
    return;
  }
  std::printf("| %s | %zu | %.2f ms | %.2f ms | %.2f ms |\n", what, values.size(),
              values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 95 / 100)],
              values.back());
}

// Connects the sample mailbox the way a browser does: start page, then its form.
std::string connectMailbox(const std::string& token) {
  Client client;
  auto page = client.exchange("GET /api/auth/gmail/start?months=12 HTTP/1.1\r\n" + hostHeader() +
                              "Authorization: Bearer " + token + "\r\n\r\n");
  if (!page || page->status != 200) return {};
  std::smatch match;
  // The value from the page's form is sent back in the second request. That request has no
  // Authorization header, so the state is what links it to the signed-in start.
  static const std::regex state(R"re(name="state" value="([^"]*)")re");
  if (!std::regex_search(page->body, match, state)) return {};
  std::string form = "state=" + match[1].str();
  auto done = client.exchange("POST /api/auth/gmail/start HTTP/1.1\r\n" + hostHeader() +
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(form.size()) + "\r\n\r\n" + form);
  // Only the redirect counts as connected; callers test the result for being empty.
  return done && done->status == 303 ? "ok" : "";
}

// Waits for `needle` on the stream socket; false after the bound.
bool waitFor(int fd, std::string& buffer, const std::string& needle, int boundMs) {
  // One deadline covers the whole wait, so a stream that keeps sending other events cannot stretch
  // it. With a bound of 5000 ms and an event after 1200 ms, the next poll gets about 3800 ms.
  auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
  while (buffer.find(needle) == std::string::npos) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the check on the remaining time
    // decides whether to stop.
    if (poll(&p, 1, left) <= 0) continue;
    char chunk[4096];
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tarvel_localservice_mail <tarvel-localservice> [--loads N] [--sends N]\n";
    return 2;
  }
  std::string binary = argv[1];
  int loads = 200, sends = 50;
  // Options are read as pairs of name and value: unknown pairs are skipped, and a last name
  // without a value is ignored.
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--loads") == 0) loads = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--sends") == 0) sends = std::atoi(argv[i + 1]);
  }
  // An ignored signal stays ignored in a spawned program. Unless the service sets its own
  // handling, output it writes after startService has closed the reading end gives an error
  // instead of killing it.
  signal(SIGPIPE, SIG_IGN);
  alarm(300);  // however the service behaves, the run ends

  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char dirTemplate[] = "/tmp/tarvel-mail-bench-XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  std::filesystem::path dir = dirTemplate;
  pid_t child = startService(binary, dir / "data", g_port, {"--large-mailbox", "1", "--sync-seconds", "0"});
  int status = 0;
  // startService can return a running pid with port 0, so both are checked. An empty token takes
  // the error branch below, which still leads to the clean-up at the end.
  std::string token = child > 0 && g_port > 0 ? registerUser("mail@example.nl") : "";
  // Started after registration, so the time reported covers only the requests that connect the
  // mailbox.
  auto seeding = Clock::now();
  if (token.empty() || connectMailbox(token).empty()) {
    std::cerr << "could not sign in and connect the sample mailbox\n";
    status = 1;
  } else {
    double seedMs = ms(Clock::now() - seeding);
    Client client;
    std::string page = "GET /api/mail/threads?provider=gmail&folder=inbox&limit=100 HTTP/1.1\r\n" +
                       hostHeader() + "Authorization: Bearer " + token + "\r\n\r\n";
    std::vector<double> pageMs;
    size_t bytes = 0;
    // With 200 loads this makes 210 requests, of which numbers 10 to 209 are kept as samples. A
    // failed load ends the loop, but the samples so far are still printed.
    for (int i = 0; i < loads + 10; ++i) {
      auto t0 = Clock::now();
      auto reply = client.exchange(page);
      if (!reply || reply->status != 200) {
        status = 1;
        break;
      }
      if (i >= 10) pageMs.push_back(ms(Clock::now() - t0));  // the first ten warm up
      bytes = reply->body.size();
    }

    // A stream held open; each send is timed until its mail.new arrives there.
    Client streamClient;
    auto opened = streamClient.exchange("GET /api/mail/events?access_token=" + token + " HTTP/1.1\r\n" +
                                        hostHeader() + "Accept: text/event-stream\r\n\r\n", true);
    int streamFd = streamClient.release();
    std::string buffer;
    std::vector<double> streamMs;
    if (opened && opened->status == 200 && waitFor(streamFd, buffer, "event: hello", 5000)) {
      std::string body = R"({"to":[{"email":"bench@example.nl"}],"subject":"Meting","bodyText":"Meting"})";
      std::string send = "POST /api/mail/send?provider=gmail HTTP/1.1\r\n" + hostHeader() +
                         "Authorization: Bearer " + token + "\r\nContent-Type: application/json\r\n"
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      for (int i = 0; i < sends; ++i) {
        // Otherwise the mail.new of the previous send would still be in the buffer and end the
        // next wait at once.
        buffer.clear();
        auto t0 = Clock::now();
        auto reply = client.exchange(send);
        // The time covers both the reply to the send and the event. An event that comes before the
        // reply waits in the stream's socket and is read straight after it.
        if (!reply || reply->status != 200 || !waitFor(streamFd, buffer, "event: mail.new", 5000)) {
          status = 1;
          break;
        }
        streamMs.push_back(ms(Clock::now() - t0));
      }
    } else {
      status = 1;
    }
    if (streamFd >= 0) close(streamFd);

    std::printf("\nMail from the service (large sample mailbox, connected in %.0f ms)\n", seedMs);
    std::printf("| measure | samples | p50 | p95 | max |\n|---|---|---|---|---|\n");
    printFigures("GET /mail/threads, first page of 100", pageMs);
    printFigures("send → mail.new on an open stream", streamMs);
    std::printf("(a page is %zu bytes of JSON before compression)\n", bytes);
    // If the wait for the service to stop ran into the alarm, figures still in the output buffer
    // would be lost.
    std::fflush(stdout);
  }
  // A failed start leaves -1 here, and kill with -1 would signal every process this user may
  // signal. Waiting for the service to end also means it is no longer writing when its directory
  // is removed.
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  // With an error code the removal does not throw, so a leftover file cannot change the exit
  // status.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
