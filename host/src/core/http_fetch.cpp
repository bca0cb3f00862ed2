/*
 * Performs HTTP exchanges with libcurl and judges addresses by libcurl's own parsing. http_fetch
 * makes exactly one request and reports a redirect instead of following it; http_fetch_checked
 * loops over it, so that each address passes the caller's check before it is contacted. During a
 * transfer the two callbacks fill the response through a shared Sink, which also records when the
 * size limit stopped it. An HTTP error status such as 404 is a normal response; HttpError stands
 * for a refusal or a failed exchange.
 */
#include "core/http_fetch.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace tarvel::host {
namespace {

// curl_global_init has to come before other libcurl use, and call_once keeps worker threads from
// racing on it.
void init_curl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Sink {
  HttpResponse* response;
  std::size_t max_bytes;
  bool too_large = false;
};

// Tests the size before appending, so the body never grows past max_bytes. Returning fewer bytes
// than were received makes libcurl stop with a general write error; too_large keeps the real cause
// for http_fetch.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->response->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->response->body.append(data, n);
  return n;
}

// Called by libcurl once per header line, with the line ending still attached. "Content-Type:
// text/html" is stored as "content-type" and "text/html". The blank line that ends the headers has
// no colon and is skipped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.starts_with("HTTP/")) {
    sink->response->headers.clear();  // a new response (after 100 Continue or a redirect)
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    sink->response->headers.emplace_back(lower(line.substr(0, colon)), value);
  }
  return n;
}

// 5242880 gives "5 MiB"; 1000000 is no whole number of MiB and gives "1000000 bytes".
std::string human_size(std::size_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<ParsedUrl> parse_http_url(const std::string& url) {
  init_curl();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0);
  curl_url_get(u.get(), CURLUPART_HOST, &host, 0);
  // Fills in the scheme's default port when the address names none, so https with and without
  // ":443" compare as the same origin.
  curl_url_get(u.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
  std::optional<ParsedUrl> out;
  if (scheme && host && port) {
    std::string h = lower(host);
    // libcurl returns IPv6 hosts in brackets; without them "[::1]" matches the "::1" in
    // is_loopback_host.
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    out = ParsedUrl{lower(scheme), h, std::atoi(port)};
  }
  // These strings belong to the caller and are freed on each path; curl_free accepts null for
  // parts that were not found.
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  return out;
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// An address that cannot be parsed is refused as well, since neither exception applies to it.
std::optional<std::string> insecure_address(const std::string& url, bool allow_loopback_http) {
  auto u = parse_http_url(url);
  if (u && u->scheme == "https") return std::nullopt;
  if (u && u->scheme == "http" && allow_loopback_http && is_loopback_host(u->host)) return std::nullopt;
  return std::string(allow_loopback_http ? "only https addresses may be requested (http only on this computer): \""
                                         : "only https addresses may be requested: \"") +
         url + "\"";
}

// Takes the request by value because redirects rewrite its address, headers, method and body.
std::variant<HttpResponse, HttpError> http_fetch_checked(HttpRequest req, const UrlCheck& refusal, int max_redirects) {
  for (int hop = 0;; ++hop) {
    // Asked again on each hop, so an accepted first address cannot lead on to a refused one.
    if (auto why = refusal(req.url)) return HttpError{*why};
    auto result = http_fetch(req);
    auto* r = std::get_if<HttpResponse>(&result);
    if (!r) return result;
    bool redirect = r->status == 301 || r->status == 302 || r->status == 303 || r->status == 307 || r->status == 308;
    if (!redirect || r->redirect_url.empty()) return result;
    // hop counts the redirects already followed. With the default of 5, up to six requests are
    // made and a redirect in the sixth answer is an error; with 0 the first redirect is.
    if (hop >= max_redirects) return HttpError{"too many redirects"};
    auto from = parse_http_url(req.url), to = parse_http_url(r->redirect_url);
    if (!to) return HttpError{"\"" + r->redirect_url + "\" is not a valid address"};
    if (from && from->scheme == "https" && to->scheme != "https")
      return HttpError{"a redirect from https to an unencrypted address was refused: \"" + r->redirect_url + "\""};
    // Credentials meant for one service never follow a redirect to another.
    if (!from || from->scheme != to->scheme || from->host != to->host || from->port != to->port)
      std::erase_if(req.headers, [](const auto& h) { return lower(h.first) == "authorization"; });
    req.url = r->redirect_url;
    // After 303, or after 301 or 302 to a POST, the next request is a GET without a body, as
    // browsers do. 307 and 308 repeat the method and body unchanged.
    if (r->status == 303 || ((r->status == 301 || r->status == 302) && req.method == "POST")) {
      req.method = "GET";
      req.body.reset();
    }
  }
}

std::variant<HttpResponse, HttpError> http_fetch(const HttpRequest& req) {
  init_curl();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return HttpError{"the HTTP client could not start"};
  HttpResponse response;
  // sink points at the local response and is used by the callbacks only while curl_easy_perform
  // runs.
  Sink sink{&response, req.max_bytes};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // http_fetch_checked follows them, checking each
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, req.timeout_ms);
  // Connecting may take at most 10 s of the total: a limit of 20000 ms gives 10000 here, a limit
  // of 5000 stays 5000.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(req.timeout_ms, 10000L));
  // Keeps libcurl from using signals for timeouts, which is not sound in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  // Lets libcurl give up early when the announced length is too big. An answer that announces no
  // length is held to the limit by on_body.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_bytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Tarvel");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  // CUSTOMREQUEST changes only the method word. Without NOBODY libcurl would wait for a body that
  // a HEAD answer never has.
  if (req.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (req.body) {
    // With an explicit size the body may contain zero bytes. POSTFIELDS does not copy the data, so
    // req.body must stay unchanged until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body->data());
  }
  // curl_slist_append copies each string, so the temporaries may go. The list itself must live
  // until the transfer is over.
  struct curl_slist* headers = nullptr;
  for (const auto& [name, value] : req.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" pause for bodies.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  CURLcode rc = curl_easy_perform(c);
  curl_slist_free_all(headers);

  // Checked before the general errors, because a stop by on_body would otherwise be reported as a
  // failed write.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return HttpError{"the answer is larger than " + human_size(req.max_bytes)};
  if (rc == CURLE_OPERATION_TIMEDOUT)
    return HttpError{"no answer within " + std::to_string(req.timeout_ms / 1000) + " s"};
  if (rc != CURLE_OK) return HttpError{std::string("request failed: ") + curl_easy_strerror(rc)};
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  response.url = req.url;
  char* location = nullptr;
  // libcurl resolves a relative Location against the request address. The string belongs to the
  // handle, so it is copied before the handle is cleaned up.
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) response.redirect_url = location;
  return response;
}

}  // namespace tarvel::host
