// A real local service on a free port with a fresh data directory and web root, and a small HTTP
// client for talking to it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.hpp"
#include "config.hpp"
#include "server.hpp"

namespace tarvel::ls::test {

using json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;

  nlohmann::json parsed() const;
  // The body with its Content-Encoding (br or gzip) undone; throws when it does not decode.
  std::string decoded() const;
  std::string header(const std::string& name) const;  // "" when absent
  bool hasHeader(const std::string& name) const;
  // The value of a Set-Cookie for `name`, e.g. "tarvel_session" → the token ("" when cleared).
  std::optional<std::string> cookie(const std::string& name) const;
};

// A fresh directory removed again when the value goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a file, creating its folders.
void writeFile(const std::filesystem::path& file, const std::string& content);

// Compressed forms for fixtures, at a given quality (brotli 0-11) or level (gzip 1-9).
std::string brotliCompress(const std::string& data, int quality);
std::string gzipCompress(const std::string& data, int level);

// The body exactly as sent: nothing is decompressed on the way.
HttpResult request(int port, const std::string& method, const std::string& path,
                   const std::string& body = {}, const Headers& headers = {});

// A plain socket to the service, for what a well-behaved client library will not send
// (chunked or oversized bodies, bare bytes) and for streams that stay open. Every wait gives up
// after a generous bound, so a fault fails the test instead of hanging it.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool send(const std::string& bytes);
  // Reads until `needle` has arrived `times` times; false when the connection ended or the bound
  // passed first.
  bool readUntil(const std::string& needle, size_t times = 1);
  // Reads until the service closes the connection; false when the bound passed first.
  bool readToEnd();
  // One whole answer (headers and a Content-Length body) parsed from what arrived.
  HttpResult response();
  const std::string& received() const { return received_; }

 private:
  int readSome(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string received_;
};

// Sends the bytes on a fresh connection and returns the answer.
HttpResult rawRequest(int port, const std::string& bytes);

// The service runs on a hand-moved clock that starts at the real time, so tests move time
// instead of sleeping.
class TestService {
 public:
  explicit TestService(const std::function<void(Config&)>& adjust = {});
  ~TestService();

  ManualClock& clock() { return *clock_; }
  int port() const { return service_->port(); }
  Service& service() { return *service_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  std::filesystem::path dataDir() const { return dir_.path() / "data"; }
  std::string origin() const { return "http://localhost:" + std::to_string(port()); }

  HttpResult get(const std::string& path, const Headers& headers = {}) {
    return request(port(), "GET", path, {}, headers);
  }
  HttpResult post(const std::string& path, const json& body, const Headers& headers = {}) {
    return request(port(), "POST", path, body.dump(), headers);
  }
  HttpResult send(const std::string& method, const std::string& path, const std::string& body,
                  const Headers& headers = {}) {
    return request(port(), method, path, body, headers);
  }

  // Registers a new account and returns its session token.
  std::string registerUser(const std::string& email, const std::string& password = "geheim-123");
  // Goes through the OAuth start page as a signed-in browser; returns the new connection's id.
  std::string connectMailbox(const std::string& token, const std::string& provider, int months);

 private:
  TempDir dir_;
  std::shared_ptr<ManualClock> clock_;
  std::unique_ptr<Service> service_;
};

inline Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A hostile-request table: each row attacks a fresh service (its Config adjusted first) and
// checks its own answers; afterwards the service must still sign up and recognise a new account,
// and the process's peak memory during the row must stay within the budget.
struct HostileRow {
  std::string name;
  std::function<void(TestService&)> attack;
  std::function<void(Config&)> adjust;
};
void runHostileRows(const std::vector<HostileRow>& rows, long memoryBudgetKb);

// "GET /api/mail/events…" as an EventSource sends it, with the extra header lines given.
std::string streamRequest(const std::string& query, const std::string& headerLines = {});

// The single-use state in the start page's form ("" when the page has none).
std::string formState(const std::string& html);
// Posts the start page's form as a browser does.
// `extra`: more form fields, already encoded ("&email=...").
HttpResult submitStart(TestService& svc, const std::string& provider, const std::string& state,
                       const std::string& extra = "");
std::string urlEncode(const std::string& value);
// The value of one query parameter of an address ("" when absent).
std::string queryParam(const std::string& address, const std::string& name);

}  // namespace tarvel::ls::test
