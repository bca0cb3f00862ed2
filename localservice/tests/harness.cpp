/*
 * Starts a real service inside the test process, in a temporary directory, and talks to it over
 * the loopback interface. Ordinary requests go through an HTTP client library; raw sockets serve
 * tests that care about exact bytes or long-lived connections. Both routes end in an HttpResult
 * whose header names are lower-cased, which its lookups depend on. A raw connection keeps what it
 * has received in one growing buffer, and its waits and its parser search that buffer from the
 * start. The hostile-row runner and the mailbox helper are built on top of the same test service.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace tarvel::ls::test {

namespace {

// Works byte by byte, which is enough for ASCII header names. The lambda takes an unsigned char
// because std::tolower is undefined for negative values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Binary mode keeps bytes such as a wasm header unchanged, and an existing file is replaced. The
// temporary stream closes at the end of its statement, so the content is on disk for a reader by
// the time this returns.
void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

nlohmann::json HttpResult::parsed() const { return nlohmann::json::parse(body); }

namespace {

std::string brotliDecompress(const std::string& data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::string out;
  size_t availableIn = data.size();
  auto nextIn = reinterpret_cast<const uint8_t*>(data.data());
  // This starting value merely lets the loop run a first time. The decoder moves nextIn and
  // availableIn itself, so each pass resumes where the last stopped and needs just a fresh output
  // buffer.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[65536];
    size_t availableOut = sizeof buffer;
    uint8_t* nextOut = buffer;
    result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut,
                                           &nextOut, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - availableOut);
  }
  // A truncated stream ends the loop asking for more input, and bytes after a finished stream
  // leave availableIn above zero. Both count as a broken body.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0)
    throw std::runtime_error("not a complete brotli stream");
  return out;
}

std::string gzipDecompress(const std::string& data) {
  z_stream stream{};
  // 15 is the largest window, 32 KiB, and adding 16 tells zlib to expect a gzip wrapper instead of
  // its own.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  // Z_OK means progress was made and the end is not reached. An output of 150000 bytes takes
  // passes of 65536, 65536 and 18928. Truncated or empty input ends in a pass without progress,
  // which returns Z_BUF_ERROR and leaves the loop.
  while (status == Z_OK) {
    char buffer[65536];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  // The verdict is taken first and thrown after inflateEnd, so a failure frees the zlib state too.
  // Bytes left behind the stream make it incomplete.
  bool complete = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!complete) throw std::runtime_error("not a complete gzip stream");
  return out;
}

}  // namespace

// Expects a single coding in lower case. A list such as "gzip, br" throws instead of being undone
// step by step.
std::string HttpResult::decoded() const {
  std::string coding = header("Content-Encoding");
  if (coding.empty()) return body;
  if (coding == "br") return brotliDecompress(body);
  if (coding == "gzip") return gzipDecompress(body);
  throw std::runtime_error("unexpected Content-Encoding " + coding);
}

std::string brotliCompress(const std::string& data, int quality) {
  // size holds the buffer's capacity going into the encoder and the bytes written coming out,
  // hence the resize afterwards.
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::string gzipCompress(const std::string& data, int level) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // With deflateBound as the size, one deflate call with Z_FINISH can write the whole stream, so
  // no loop is needed.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
  return out;
}

// An empty header and an absent one look the same here; hasHeader() tells them apart. For a name
// that can repeat, walk the multimap as cookie() does.
std::string HttpResult::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

bool HttpResult::hasHeader(const std::string& name) const {
  return headers.count(lower(name)) > 0;
}

std::optional<std::string> HttpResult::cookie(const std::string& name) const {
  auto [begin, end] = headers.equal_range("set-cookie");
  for (auto it = begin; it != end; ++it) {
    const std::string& value = it->second;
    // Including "=" in the prefix keeps "sid" from matching "sid2=x". For "sid=abc; Path=/" start
    // is 4 and the semicolon is at 7, which gives "abc". Without a semicolon the length becomes
    // huge and substr stops at the end of the value.
    if (value.rfind(name + "=", 0) != 0) continue;
    size_t start = name.size() + 1;
    return value.substr(start, value.find(';') - start);
  }
  return std::nullopt;
}

// mkdtemp replaces the X's in place with a unique suffix, so the pattern must be a writable string
// and test runs side by side get separate directories.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-ls-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload does not report failures by throwing, which would end the process if
  // it happened in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

HttpResult request(int port, const std::string& method, const std::string& path,
                   const std::string& body, const Headers& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(false);
  // The library would otherwise undo the Content-Encoding, and decoded() would then try to
  // decompress a plain body.
  client.set_decompress(false);
  // A large body takes seconds to check on a busy machine.
  client.set_read_timeout(30, 0);
  httplib::Request req;
  req.method = method;
  req.path = path;
  for (const auto& [name, value] : headers) req.headers.emplace(name, value);
  // The library gives an empty POST, PUT or PATCH its "Content-Length: 0" itself.
  if (!body.empty()) {
    req.body = body;
    // JSON is the default type only when the caller named none; submitStart() relies on this to
    // send a form.
    if (!req.has_header("Content-Type")) req.headers.emplace("Content-Type", "application/json");
  }
  auto res = client.send(req);
  // Only a transport failure throws. An answer such as 401 or 503 is returned like a 200, for the
  // test to judge.
  if (!res) throw std::runtime_error("request failed: " + httplib::to_string(res.error()));
  HttpResult out;
  out.status = res->status;
  out.body = res->body;
  for (const auto& [name, value] : res->headers) out.headers.emplace(lower(name), value);
  return out;
}

namespace {
// Bounds a whole wait, not a single read. response() can use it twice, once for the head and once
// for the body.
constexpr int kWaitBoundMs = 10000;
}

RawConnection::RawConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot connect to the service");
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // The kernel may take part of the bytes, so the loop continues from what was sent.
    // MSG_NOSIGNAL turns a write to a closed connection into a false return instead of a SIGPIPE
    // that kills the test process.
    ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// One read, waiting at most until the deadline: 1 data, 0 end of the connection, -1 time is up.
int RawConnection::readSome(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  pollfd p{fd_, POLLIN, 0};
  // The remaining time is tested before poll, because a negative time-out would make poll wait
  // forever.
  if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
  char buffer[16384];
  ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  // An orderly close gives 0 and a reset gives -1; both are reported as the end of the connection.
  if (n <= 0) return 0;
  received_.append(buffer, static_cast<size_t>(n));
  return 1;
}

bool RawConnection::readUntil(const std::string& needle, size_t times) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
  // Counts over everything received so far, without overlaps. After one answer was read, waiting
  // for two more therefore takes times = 3. The needle must not be empty, since the search steps
  // on by its length.
  auto count = [&] {
    size_t found = 0;
    for (size_t at = received_.find(needle); at != std::string::npos;
         at = received_.find(needle, at + needle.size()))
      ++found;
    return found;
  };
  while (count() < times) {
    if (readSome(deadline) <= 0) return false;
  }
  return true;
}

bool RawConnection::readToEnd() {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
  for (;;) {
    int got = readSome(deadline);
    if (got <= 0) return got == 0;
  }
}

HttpResult RawConnection::response() {
  HttpResult out;
  if (!readUntil("\r\n\r\n")) return out;
  // Nothing is removed from received_, so this parses the first answer on the connection, even
  // when called again later. If no complete head arrived, the result keeps status 0.
  size_t end = received_.find("\r\n\r\n");
  std::string head = received_.substr(0, end);
  // "HTTP/1.1 " is nine characters, so atoi begins at the status digits and stops at the space
  // behind them.
  out.status = std::atoi(head.c_str() + 9);
  size_t line = head.find("\r\n");
  while (line != std::string::npos) {
    size_t next = head.find("\r\n", line + 2);
    // line is the position of the break before the field. In "HTTP/1.1 200 OK\r\nA: b\r\nC: d"
    // line is 15 and next is 21, so four characters from 17 give "A: b". The last field has no
    // break behind it and runs to the end.
    std::string field = head.substr(line + 2, next == std::string::npos ? std::string::npos
                                                                          : next - line - 2);
    auto colon = field.find(':');
    if (colon != std::string::npos) {
      std::string value = field.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      out.headers.emplace(lower(field.substr(0, colon)), value);
    }
    line = next;
  }
  size_t length = std::strtoul(out.header("Content-Length").c_str(), nullptr, 10);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
  // With end at 100 and a length of 20 this waits for 124 bytes, the 4 being the blank line. A
  // missing Content-Length counts as 0 and gives an empty body; an early close gives a shorter
  // one.
  while (received_.size() < end + 4 + length && readSome(deadline) > 0) {
  }
  out.body = received_.substr(end + 4, length);
  return out;
}

HttpResult rawRequest(int port, const std::string& bytes) {
  RawConnection conn(port);
  conn.send(bytes);
  return conn.response();
}

// The query must bring its own "?", and each extra header line its own "\r\n", because the blank
// line that ends the head follows directly.
std::string streamRequest(const std::string& query, const std::string& headerLines) {
  return "GET /api/mail/events" + query + " HTTP/1.1\r\nHost: localhost\r\n" +
         "Accept: text/event-stream\r\n" + headerLines + "\r\n";
}

TestService::TestService(const std::function<void(Config&)>& adjust)
    : clock_(std::make_shared<ManualClock>(systemClock().nowMs())) {
  // The interface fixture, and a file beside it that must never be reachable.
  auto web = dir_.path() / "web";
  writeFile(web / "index.html", "<!doctype html><title>Tarvel</title><div id=\"root\"></div>");
  writeFile(web / "assets" / "index-3f2a1c.js", "console.log('tarvel')");
  writeFile(web / "assets" / "index-3f2a1c.css", "body{}");
  // The explicit length is needed because the content begins with a zero byte, where a plain C
  // string would end.
  writeFile(web / "assets" / "tarvel-engine-9a8b.wasm", std::string("\0asm\1\0\0\0", 8));
  writeFile(web / "assets" / "inter-latin.woff2", "wOF2");
  writeFile(web / "favicon.ico", "ico");
  writeFile(web / "logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  writeFile(web / "manifest.webmanifest", "{}");
  writeFile(web / "downloads" / "latest.json", "{\"version\":\"0.4.5\"}");
  writeFile(dir_.path() / "secret.txt", "SECRET");

  Config config;
  // Port 0 lets the system choose a free port, which port() reports once the service has started.
  config.port = 0;
  config.dataDir = dataDir();
  config.webRoot = web;
  config.passwordCost = PasswordCost::Fast;
  config.clock = clock_;
  // Runs after the defaults are set and before the service exists, so a test can override each of
  // them.
  if (adjust) adjust(config);
  service_ = std::make_unique<Service>(config);
  service_->start();
}

// The service goes before the directory does, so its data is not deleted while it still runs.
TestService::~TestService() { service_.reset(); }

std::string TestService::registerUser(const std::string& email, const std::string& password) {
  auto res = post("/api/users/register", {{"email", email}, {"password", password}});
  if (res.status != 201) throw std::runtime_error("register failed: " + res.body);
  return res.parsed()["token"].get<std::string>();
}

}  // namespace tarvel::ls::test

namespace tarvel::ls::test {

namespace {

long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // In a line like "VmRSS:   12345 kB" stol skips the blanks and stops at the unit, giving
    // 12345.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// Restarts the peak-memory count of this process.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

void runHostileRows(const std::vector<HostileRow>& rows, long memoryBudgetKb) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestService svc(row.adjust);
    // The peak restarts after the service is up, so starting it does not count towards the row.
    // Service and test client share this process, and the figure covers both.
    resetPeakMemory();
    long before = statusKb("VmRSS");
    row.attack(svc);
    long peak = statusKb("VmHWM");
    EXPECT_LT(peak - before, memoryBudgetKb) << "peak " << peak << " kB, before " << before;

    std::string token = svc.registerUser("after@example.nl");
    EXPECT_EQ(svc.get("/api/users/me", bearer(token)).status, 200);
  }
}

std::string formState(const std::string& html) {
  std::smatch match;
  static const std::regex state(R"re(name="state" value="([^"]*)")re");
  return std::regex_search(html, match, state) ? match[1].str() : std::string();
}

HttpResult submitStart(TestService& svc, const std::string& provider, const std::string& state,
                       const std::string& extra) {
  return svc.send("POST", "/api/auth/" + provider + "/start", "state=" + state + extra,
                  {{"Content-Type", "application/x-www-form-urlencoded"}});
}

std::string urlEncode(const std::string& value) { return httplib::detail::encode_query_param(value); }

std::string queryParam(const std::string& address, const std::string& name) {
  std::smatch match;
  // The leading [?&] keeps "id" from matching inside "connectionId=". The name goes into the
  // pattern unescaped, and the value comes back still percent-encoded.
  std::regex param("[?&]" + name + "=([^&#]*)");
  return std::regex_search(address, match, param) ? match[1].str() : std::string();
}

std::string TestService::connectMailbox(const std::string& token, const std::string& provider,
                                        int months) {
  auto start = get("/api/auth/" + provider + "/start?months=" + std::to_string(months),
                   bearer(token));
  if (start.status != 200) throw std::runtime_error("start page failed: " + start.body);
  // The post carries no bearer token; the state taken from the page is what ties it to the
  // signed-in user. Success is a 303 whose Location holds the new id.
  auto done = submitStart(*this, provider, formState(start.body));
  if (done.status != 303) throw std::runtime_error("connect failed: " + done.body);
  return queryParam(done.header("Location"), "connectionId");
}

}  // namespace tarvel::ls::test
