#include "harness.hpp"

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace tarvel::ls::test {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

nlohmann::json HttpResult::parsed() const { return nlohmann::json::parse(body); }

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
    if (value.rfind(name + "=", 0) != 0) continue;
    size_t start = name.size() + 1;
    return value.substr(start, value.find(';') - start);
  }
  return std::nullopt;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-ls-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

HttpResult request(int port, const std::string& method, const std::string& path,
                   const std::string& body, const Headers& headers) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(false);
  httplib::Request req;
  req.method = method;
  req.path = path;
  for (const auto& [name, value] : headers) req.headers.emplace(name, value);
  if (!body.empty()) {
    req.body = body;
    if (!req.has_header("Content-Type")) req.headers.emplace("Content-Type", "application/json");
  } else if (method == "POST" || method == "PUT" || method == "PATCH") {
    req.headers.emplace("Content-Length", "0");
  }
  auto res = client.send(req);
  if (!res) throw std::runtime_error("request failed: " + httplib::to_string(res.error()));
  HttpResult out;
  out.status = res->status;
  out.body = res->body;
  for (const auto& [name, value] : res->headers) out.headers.emplace(lower(name), value);
  return out;
}

TestService::TestService(const std::function<void(Config&)>& adjust)
    : clock_(std::make_shared<ManualClock>(systemClock().nowMs())) {
  // The interface fixture, and a file beside it that must never be reachable.
  auto web = dir_.path() / "web";
  writeFile(web / "index.html", "<!doctype html><title>Tarvel</title><div id=\"root\"></div>");
  writeFile(web / "assets" / "index-3f2a1c.js", "console.log('tarvel')");
  writeFile(web / "assets" / "index-3f2a1c.css", "body{}");
  writeFile(web / "assets" / "tarvel-engine-9a8b.wasm", std::string("\0asm\1\0\0\0", 8));
  writeFile(web / "assets" / "inter-latin.woff2", "wOF2");
  writeFile(web / "favicon.ico", "ico");
  writeFile(web / "logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  writeFile(web / "manifest.webmanifest", "{}");
  writeFile(web / "downloads" / "latest.json", "{\"version\":\"0.4.5\"}");
  writeFile(dir_.path() / "secret.txt", "SECRET");

  Config config;
  config.port = 0;
  config.dataDir = dataDir();
  config.webRoot = web;
  config.passwordCost = PasswordCost::Fast;
  config.clock = clock_;
  if (adjust) adjust(config);
  service_ = std::make_unique<Service>(config);
  service_->start();
}

TestService::~TestService() { service_.reset(); }

std::string TestService::registerUser(const std::string& email, const std::string& password) {
  auto res = post("/api/users/register", {{"email", email}, {"password", password}});
  if (res.status != 201) throw std::runtime_error("register failed: " + res.body);
  return res.parsed()["token"].get<std::string>();
}

}  // namespace tarvel::ls::test

namespace tarvel::ls::test {

std::string formState(const std::string& html) {
  std::smatch match;
  static const std::regex state(R"re(name="state" value="([^"]*)")re");
  return std::regex_search(html, match, state) ? match[1].str() : std::string();
}

HttpResult submitStart(TestService& svc, const std::string& provider, const std::string& state) {
  return svc.send("POST", "/api/auth/" + provider + "/start", "state=" + state,
                  {{"Content-Type", "application/x-www-form-urlencoded"}});
}

std::string urlEncode(const std::string& value) { return httplib::detail::encode_query_param(value); }

std::string queryParam(const std::string& address, const std::string& name) {
  std::smatch match;
  std::regex param("[?&]" + name + "=([^&#]*)");
  return std::regex_search(address, match, param) ? match[1].str() : std::string();
}

std::string TestService::connectMailbox(const std::string& token, const std::string& provider,
                                        int months) {
  auto start = get("/api/auth/" + provider + "/start?months=" + std::to_string(months),
                   bearer(token));
  if (start.status != 200) throw std::runtime_error("start page failed: " + start.body);
  auto done = submitStart(*this, provider, formState(start.body));
  if (done.status != 303) throw std::runtime_error("connect failed: " + done.body);
  return queryParam(done.header("Location"), "connectionId");
}

}  // namespace tarvel::ls::test
