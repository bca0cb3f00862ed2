// The only file that speaks to the HTTP library on the serving side (with transport.cpp, which
// decides which thread serves what): it turns requests into ApiRequest values for the route
// table and files from the web root, applies the limits every request shares, and adds CORS.
#include "server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "admin.hpp"
#include "api.hpp"
#include "clock.hpp"
#include "compression.hpp"
#include "connections.hpp"
#include "content_security_policy.hpp"
#include "crypto.hpp"
#include "database.hpp"
#include "event_hub.hpp"
#include "mail/new_mail_timer.hpp"
#include "oauth.hpp"
#include "request_body.hpp"
#include "routes.hpp"
#include "sample_mailbox.hpp"
#include "static_files.hpp"
#include "transport.hpp"
#include "users.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";

bool isApiPath(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

bool changesState(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

void sendJson(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

// Sends a body that is final as it is: given a plain body, the library would compress it itself,
// at its slowest setting, on every request.
void sendAsIs(httplib::Response& res, std::string body, const std::string& type) {
  res.headers.erase("Content-Type");
  if (body.empty()) {
    res.set_content(std::string(), type);
    return;
  }
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.body.clear();
  res.set_content_provider(shared->size(), type,
                           [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, length);
                           });
}

// API answers are made per request: compressed quickly, and only where that pays.
void sendCompressed(const httplib::Request& req, httplib::Response& res) {
  // Nothing to do for an empty answer or a stream, whose body is written later.
  if (res.body.empty()) return;
  static constexpr Coding kCodings[] = {Coding::br, Coding::gzip};
  std::string type = res.get_header_value("Content-Type");
  if (worthCompressing(type, res.body.size())) {
    res.set_header("Vary", "Accept-Encoding");
    Coding coding = chooseCoding(req.get_header_value("Accept-Encoding"), kCodings);
    if (auto packed = compressFast(res.body, coding)) {
      res.body = std::move(*packed);
      res.set_header("Content-Encoding", std::string(codingName(coding)));
    }
  }
  sendAsIs(res, std::move(res.body), type);
}

std::string bearerToken(const httplib::Request& req) {
  std::string value = req.get_header_value("Authorization");
  constexpr std::string_view prefix = "bearer ";
  if (value.size() <= prefix.size()) return {};
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != prefix[i]) return {};
  }
  return value.substr(prefix.size());
}

std::string cookieValue(const httplib::Request& req, std::string_view name) {
  for (size_t n = 0; n < req.get_header_value_count("Cookie"); ++n) {
    std::string header = req.get_header_value("Cookie", n);
    size_t start = 0;
    while (start < header.size()) {
      size_t end = header.find(';', start);
      if (end == std::string::npos) end = header.size();
      std::string_view pair(header.data() + start, end - start);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
          pair[name.size()] == '=') {
        return std::string(pair.substr(name.size() + 1));
      }
      start = end + 1;
    }
  }
  return {};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A decoded path may hold any byte; a log line must stay one line.
std::string loggable(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

TransportLimits transportLimits(const Config& config) {
  TransportLimits limits;
  limits.workers = config.workers ? config.workers
                                  : std::max<size_t>(8, 2 * std::thread::hardware_concurrency());
  limits.connectionsPerClient = config.connectionsPerClient;
  limits.partialHeadsPerClient = config.partialHeadsPerClient;
  limits.headTimeout = config.headTimeout;
  limits.minBodyBytesPerSecond = config.minBodyBytesPerSecond;
  limits.bodyGrace = config.bodyGrace;
  return limits;
}

// Answers the library sends before a body is read; the body is left unread, so the connection
// closes after them.
void refuseEarly(httplib::Response& res, int status, const json& body) {
  sendJson(res, status, body);
  res.set_header("Connection", "close");
  Transport::closeAfterAnswer();
}

}  // namespace

struct Service::Impl {
  Config config;
  std::shared_ptr<const Clock> clock;
  std::unique_ptr<Database> db;
  std::unique_ptr<UserStore> users;
  std::unique_ptr<ConnectionStore> connections;
  std::unique_ptr<OAuthGrants> grants;
  std::vector<std::string> allowedOrigins;
  EventHub events;
  mail::MailStore mail;
  mail::MailSwitches mailSwitches;
  ReminderStore reminders;
  ai::AiService ai;
  AddressProofs addressProofs;
  imap::ImapService imap;
  AppContext app;
  mail::NewMailTimer newMail;
  Router router;
  StaticSite site;
  StaticSite downloads;
  Transport server;
  bool secureCookies = false;
  int port = -1;
  std::thread thread;

  explicit Impl(Config cfg)
      : config(std::move(cfg)),
        clock(config.clock ? config.clock
                           : std::shared_ptr<const Clock>(&systemClock(), [](const Clock*) {})),
        db(openDatabase(config)),
        users(std::make_unique<UserStore>(*db, config.passwordCost, *clock)),
        connections(std::make_unique<ConnectionStore>(
            *db, *clock, SyncSettings{config.syncDuration.count(), config.syncFailure},
            seeder(config.largeMailbox))),
        grants(std::make_unique<OAuthGrants>(*db, *clock)),
        events(*clock, config.pingInterval, config.streamSilentAfter),
        mail(*db, *clock),
        mailSwitches(config),
        reminders(*db),
        ai(config.ai, *clock),
        addressProofs(*db, *clock, consoleOf(config), config.connectAnyAddress),
        imap(*db, *clock, events, config.dataDir, config.imapPlainOnLoopback),
        app{*db,    *clock,        *users,       *connections, *grants,
            allowedOrigins,        events,       mail,         mailSwitches,
            reminders,             ai,           addressProofs, config.storageQuotaBytes,
            imap},
        newMail(mail, events, *clock, config.newMailEvery),
        site(config.webRoot),
        downloads(config.downloadsDir),
        server(transportLimits(config)),
        secureCookies(config.publicUrl.rfind("https://", 0) == 0) {
    mail.setSearchDeadline(config.searchDeadline);
    admin::nameOperator(*db, *clock, config.operatorEmail);
    addAllRoutes(router, app);
    configureServer();
    imap.resume();
  }

  static std::function<void(const std::string&)> consoleOf(const Config& config) {
    if (config.console) return config.console;
    return [](const std::string& line) { std::cerr << line << std::endl; };
  }

  // A newly connected mailbox gets the sample mailbox, generated for the moment of connecting.
  static MailboxSeeder seeder(bool large) {
    return [large](Database& db, const NewMailbox& m) {
      mail::SampleOwner owner{m.connectionId, m.provider, m.email, m.displayName};
      auto box = mail::generateSampleMailbox(owner, sampleMessages(m.months),
                                             large ? mail::SampleSize::Large : mail::SampleSize::Normal,
                                             m.nowMs);
      return mail::MailStore::seed(db, owner, box, m.nowMs);
    };
  }

  static std::unique_ptr<Database> openDatabase(const Config& config) {
    initCrypto();
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    if (ec || !std::filesystem::is_directory(config.dataDir)) {
      throw StartupError("cannot create the data directory " + config.dataDir.string() + ": " +
                         (ec ? ec.message() : "not a directory"));
    }
    std::filesystem::permissions(config.dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    try {
      return std::make_unique<Database>(config.dataDir / "tarvel.sqlite3");
    } catch (const DatabaseError& e) {
      throw StartupError(std::string("cannot open the database: ") + e.what());
    }
  }

  void configureServer() {
    // The library's default sets SO_REUSEPORT, which would let a second service share the port
    // silently instead of failing to start.
    server.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // The largest any route takes; each request is held to its route's own limit before reading.
    server.set_payload_max_length(kMaxSendBodyBytes);
    if (config.logRequests) {
      server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::cerr << loggable(req.method) << " " << loggable(req.path) << " " << res.status
                  << std::endl;
      });
    }
    server.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return beforeBody(req, res); });

    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      handle(req, res);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);

    // Failures the library answers itself (oversized body, malformed request line).
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
      // A handler's answer always has a type (its body may wait in a content provider).
      if (!res.body.empty() || res.has_header("Content-Type") || !isApiPath(req.path))
        return httplib::Server::HandlerResponse::Unhandled;
      applyCors(req, res);
      json body = res.status == 413
                      ? json{{"error", "Het verzoek is te groot."}, {"code", "TOO_LARGE"}}
                      : json{{"error", "Ongeldig verzoek"}, {"code", "BAD_REQUEST"}};
      sendJson(res, res.status, body);
      return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
          sendJson(res, 500, errors::internal().body());
        });
  }

  // Limits checked from the headers alone, before the library reads a body.
  httplib::Server::HandlerResponse beforeBody(const httplib::Request& req,
                                              httplib::Response& res) {
    if (Transport::refusedConnection()) {
      res.set_header("Retry-After", "2");
      refuseEarly(res, 503,
                  {{"error", "De lokale service heeft te veel open verbindingen van dit adres. "
                             "Probeer het zo opnieuw."},
                   {"code", "TOO_MANY_CONNECTIONS"}});
    } else if (std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) >
               (req.path == kSendPath ? kMaxSendBodyBytes : kMaxJsonBodyBytes)) {
      refuseEarly(res, 413, {{"error", "Het verzoek is te groot."}, {"code", "TOO_LARGE"}});
    } else {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (isApiPath(req.path)) applyCors(req, res);
    res.set_header("Cache-Control", "no-store");
    return httplib::Server::HandlerResponse::Handled;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    try {
      if (isApiPath(req.path)) {
        handleApi(req, res);
      } else {
        handleStatic(req, res);
      }
    } catch (const std::exception& e) {
      std::cerr << "[tarvel-localservice] " << req.method << " " << req.path << ": " << e.what()
                << std::endl;
      res.headers.erase("Set-Cookie");
      sendJson(res, 500, errors::internal().body());
    }
  }

  bool originAllowed(const std::string& origin) const {
    return std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
  }

  void applyCors(const httplib::Request& req, httplib::Response& res) const {
    res.set_header("Vary", "Origin");
    std::string origin = req.get_header_value("Origin");
    if (origin.empty() || !originAllowed(origin)) return;
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Access-Control-Allow-Credentials", "true");
  }

  // A cookie rides along with any request the browser sends, also from other pages on this
  // machine; it counts only for pages of the interface itself. Bearer tokens are not affected.
  bool cookieTrusted(const httplib::Request& req) const {
    std::string origin = req.get_header_value("Origin");
    if (origin.empty() || originAllowed(origin)) return true;
    return origin == "http://" + req.get_header_value("Host");
  }

  void handleApi(const httplib::Request& req, httplib::Response& res) {
    applyCors(req, res);
    res.set_header("Cache-Control", "no-store");
    if (req.method == "OPTIONS") {
      res.status = 204;
      if (originAllowed(req.get_header_value("Origin"))) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
      }
      return;
    }
    try {
      ApiResponse out = dispatch(req);
      for (const auto& cookie : out.setCookies)
        res.set_header("Set-Cookie", secureCookies ? cookie + "; Secure" : cookie);
      for (const auto& [name, value] : out.headers) res.set_header(name, value);
      if (!out.location.empty()) res.set_header("Location", out.location);
      if (out.eventStreamFor) {
        startEventStream(req, res, *out.eventStreamFor, out.eventStreamSession);
      } else if (out.file) {
        res.status = out.status;
        res.set_content(*out.file, out.fileType);
      } else if (out.html) {
        res.status = out.status;
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        // Same-origin keeps the page's address (with its ticket) from other sites, while its
        // own form still names its origin, which state-changing requests must.
        res.set_header("Referrer-Policy", "same-origin");
        res.set_content(*out.html, kHtmlType);
      } else {
        sendJson(res, out.status, out.body);
      }
    } catch (const ApiError& e) {
      if (e.status() == 405) res.set_header("Allow", allowHeader(req));
      sendJson(res, e.status(), e.body());
    }
    sendCompressed(req, res);
  }

  // The stream leaves the request workers once its headers are out; the hub writes the events.
  void startEventStream(const httplib::Request& req, httplib::Response& res, std::int64_t userId,
                        const std::string& sessionHash) {
    res.status = 200;
    res.set_header("X-Accel-Buffering", "no");
    if (req.method == "HEAD") {
      res.set_content("", "text/event-stream");
      return;
    }
    Transport::becomeStream([this, userId, sessionHash](std::shared_ptr<EventSink> sink) {
      events.attach(userId, sessionHash, std::move(sink));
    });
    res.set_chunked_content_provider("text/event-stream",
                                     [](size_t, httplib::DataSink&) { return false; });
  }

  std::string allowHeader(const httplib::Request& req) const {
    auto match = router.match(req.method, req.path.substr(4));
    std::string out;
    for (const auto& m : match.allowedMethods) out += (out.empty() ? "" : ", ") + m;
    return out;
  }

  // Behind a proxy every request comes from the proxy; its header names the client, and is
  // believed only when the operator says which header the proxy sets.
  std::string clientAddress(const httplib::Request& req) const {
    if (config.clientAddressHeader.empty()) return req.remote_addr;
    std::string value = req.get_header_value(config.clientAddressHeader.c_str());
    std::string last = trim(value.substr(value.rfind(',') == std::string::npos ? 0 : value.rfind(',') + 1));
    bool plausible = !last.empty() && last.size() <= 64 &&
                     last.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos;
    return plausible ? last : req.remote_addr;
  }

  ApiResponse dispatch(const httplib::Request& req) {
    ApiRequest api;
    api.method = req.method;
    api.path = req.path.substr(4);  // after "/api"
    auto match = router.match(api.method, api.path);
    if (!match.route) throw match.pathKnown ? errors::methodNotAllowed() : errors::notFound();
    api.params = std::move(match.params);
    for (const auto& [key, value] : req.params) api.query.emplace(key, value);

    for (const auto& [name, value] : req.headers) api.headers.emplace(lower(name), value);
    api.clientAddress = clientAddress(req);

    if (changesState(req.method)) {
      // Another site's page may send requests here (a form, a fetch without credentials): none
      // may change anything, signed in or not.
      std::string origin = req.get_header_value("Origin");
      if (!origin.empty() && !originAllowed(origin)) throw errors::foreignOrigin();
      if (!req.body.empty()) api.body = readBody(req, *match.route);
    }

    if (auto bearer = bearerToken(req); !bearer.empty()) api.presentedTokens.push_back(bearer);
    if (cookieTrusted(req)) {
      if (auto cookie = cookieValue(req, kSessionCookie); !cookie.empty())
        api.presentedTokens.push_back(cookie);
    }
    // An EventSource cannot send headers; only the routes that stream take the token this way.
    if (match.route->tokenInQuery) {
      if (auto token = api.queryValue("access_token"); token && !token->empty())
        api.presentedTokens.push_back(*token);
    }
    for (const auto& token : api.presentedTokens) {
      if ((api.session = users->sessionForToken(token))) break;
    }
    if (match.route->needsSession && !api.session) throw errors::notSignedIn();
    return match.route->handler(api);
  }

  static json readBody(const httplib::Request& req, const Route& route) {
    std::string type = req.get_header_value("Content-Type");
    // Forms of the pages the service shows itself; their fields arrive as strings.
    if (route.formBody && isMediaType(type, "application/x-www-form-urlencoded"))
      return parseFormBody(req.body);
    if (!isMediaType(type, "application/json")) throw errors::unsupportedMediaType();
    return parseJsonBody(req.body);
  }

  void handleStatic(const httplib::Request& req, httplib::Response& res) const {
    constexpr std::string_view kDownloads = "/downloads/";
    const bool readable = req.method == "GET" || req.method == "HEAD";
    const std::string acceptEncoding = req.get_header_value("Accept-Encoding");
    const std::string ifNoneMatch = req.get_header_value("If-None-Match");
    const FileRequest ask{acceptEncoding, ifNoneMatch};
    StaticFile file;
    file.body = "Niet gevonden";
    if (readable && req.path.rfind(kDownloads, 0) == 0) {
      // Update manifest and installers; never the interface's fallback document.
      file = config.downloadsDir.empty()
                 ? site.getFile(req.path, ask)
                 : downloads.getFile(req.path.substr(kDownloads.size() - 1), ask);
    } else if (readable) {
      file = site.get(req.path, ask);
    }
    res.status = file.status;
    res.set_header("Cache-Control", file.cacheControl);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Content-Security-Policy", std::string(kContentSecurityPolicy));
    if (file.varies) res.set_header("Vary", "Accept-Encoding");
    if (!file.etag.empty()) res.set_header("ETag", file.etag);
    if (file.coding != Coding::identity)
      res.set_header("Content-Encoding", std::string(codingName(file.coding)));
    if (file.status == 304) {
      // No body, but the length of the answer the client keeps.
      res.set_header("Content-Length", std::to_string(file.body.size()));
      return;
    }
    sendAsIs(res, std::move(file.body), file.contentType);
  }
};

Service::Service(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Service::~Service() { stop(); }

int Service::bind() {
  if (impl_->port >= 0) return impl_->port;
  const auto& config = impl_->config;
  int port = config.port == 0 ? impl_->server.bind_to_any_port(config.host)
                              : (impl_->server.bind_to_port(config.host, config.port)
                                     ? config.port
                                     : -1);
  if (port < 0) {
    throw StartupError("cannot listen on " + config.host + ":" + std::to_string(config.port) +
                       " (is the port already in use?)");
  }
  impl_->port = port;
  impl_->server.widenBacklog();
  impl_->allowedOrigins = config.allowedOrigins.empty()
                              ? defaultOrigins(port, config.allowDevOrigin)
                              : config.allowedOrigins;
  // Behind a proxy the interface is reached at the public address.
  if (auto origin = originOf(config.publicUrl)) impl_->allowedOrigins.push_back(*origin);
  return port;
}

void Service::start() {
  bind();
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Callers may send a request as soon as start() returns.
  for (int i = 0; i < 500 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void Service::stop() {
  if (!impl_) return;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  // Streams end with a proper last chunk, so clients see a closed stream, not a stall.
  impl_->newMail.stop();
  impl_->imap.stop();
  impl_->events.stop();
  impl_->server.closeAll();
}

int Service::port() const { return impl_->port; }
const Config& Service::config() const { return impl_->config; }
UserStore& Service::users() { return *impl_->users; }
EventHub& Service::events() { return impl_->events; }

std::string serviceBanner(int port) {
  return "Tarvel local service: http://localhost:" + std::to_string(port);
}

}  // namespace tarvel::ls
