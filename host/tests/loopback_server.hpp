/*
 * Serves canned answers over real sockets so that HTTP client code can be tested without a
 * network. The constructor binds and listens before it starts the thread, so `url` works as soon
 * as the object exists. Connections are handled one after another, and the handler runs on the
 * server thread, so data it shares with a test needs care.
 */
#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests: answers each request from a handler.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tarvel::host::testing {

struct CannedResponse {
  int status = 200;
  std::string headers;  // extra header lines, each ending in \r\n
  std::string body;
};

class LoopbackServer {
 public:
  using Handler = std::function<CannedResponse(const std::string& request_head)>;
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the kernel for a free one; `getsockname` below reads back which it
    // chose.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    // The flag goes first, then `shutdown` wakes the blocked `accept`, whose error ends `serve`.
    // Without the join, destroying the running thread would terminate the process.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  std::atomic<int> requests{0};

 private:
  void serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string head;
      char buf[4096];
      // Reads up to the blank line that ends the headers. A request body is not waited for, though
      // part of it may land in `head`.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      ++requests;
      CannedResponse r = handler_(head);
      std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                        "\r\nConnection: close\r\n" + r.headers + "\r\n" + r.body;
      // `write` may take fewer bytes than offered, so continue from where it stopped.
      for (size_t sent = 0; sent < out.size();) {
        ssize_t n = write(c, out.data() + sent, out.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      close(c);
    }
  }
  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tarvel::host::testing
