/*
 * Hands one finished message to an SMTP server in a blocking libcurl transfer. submit first
 * refuses a plain connection that is not allowed, then sets up the envelope and runs the transfer,
 * during which readBody supplies the message and watchReplies remembers the latest refusal. The
 * curl result and that refusal together decide which ImapFailure is thrown. Both callbacks work on
 * locals of submit, so they are valid only while the transfer runs.
 */
#include "imap/smtp_sender.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace tarvel::ls::imap {

namespace {

// Borrows the message, which must outlive the transfer; `at` counts the bytes already handed over.
struct Upload {
  const std::string* data;
  size_t at = 0;
};

// Copies the next piece that fits. With a 16,384-byte buffer a 40,000-byte message goes out as
// 16,384, 16,384 and 7,232 bytes; a further call returns 0, which tells curl the data has ended.
size_t readBody(char* buffer, size_t size, size_t count, void* arg) {
  auto* up = static_cast<Upload*>(arg);
  size_t n = std::min(size * count, up->data->size() - up->at);
  std::memcpy(buffer, up->data->data() + up->at, n);
  up->at += n;
  return n;
}

// The server's last refusal (a 4xx or 5xx reply line), for the error text.
int watchReplies(CURL*, curl_infotype type, char* data, size_t size, void* arg) {
  // Curl also reports its own notes and the data sent; only incoming header lines are server
  // replies.
  if (type != CURLINFO_HEADER_IN || size == 0) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // A later refusal replaces an earlier one: "250 OK" is ignored, "550 No such user" is kept.
  if (!line.empty() && (line[0] == '4' || line[0] == '5')) *static_cast<std::string*>(arg) = line;
  return 0;
}

[[noreturn]] void fail(Failure f, std::string detail, std::optional<std::string> fp = std::nullopt) {
  throw ImapFailure(ImapError{f, std::move(detail), std::move(fp)});
}

}  // namespace

void submit(const Submission& s) {
  // This runs before any connection is made, so the password is not sent in the clear. A plain
  // connection needs both the flag and a loopback host.
  if (s.server.security == Security::None &&
      !(s.allowPlainOnLoopback && isLoopbackHost(s.server.host)))
    fail(Failure::NoTls, "plain connection refused");
  // A static local is initialised once, even when several threads arrive here together.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  CURL* curl = curl_easy_init();
  if (!curl) fail(Failure::Server, "no SMTP client");
  std::string url = std::string(s.server.security == Security::Tls ? "smtps://" : "smtp://") +
                    s.server.host + ":" + std::to_string(s.server.port);
  Upload upload{&s.message};
  std::string lastRefusal;
  curl_slist* rcpt = nullptr;
  for (const auto& r : s.recipients) rcpt = curl_slist_append(rcpt, ("<" + r + ">").c_str());

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (s.server.security == Security::StartTls) curl_easy_setopt(curl, CURLOPT_USE_SSL, CURLUSESSL_ALL);
  curl_easy_setopt(curl, CURLOPT_USERNAME, s.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, s.password.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + s.from + ">").c_str());
  // Curl copies string options but not this list, so it may be freed only after the transfer.
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(s.message.size()));
  if (s.trustedKeyPin) {
    // A certificate the user chose to trust verifies nowhere: the server must hold its key.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, s.trustedKeyPin->c_str());
  }
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
  // Keeps curl from using signals for its timeouts, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchReplies);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastRefusal);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds watchReplies; nothing is printed
  CURLcode rc = curl_easy_perform(curl);
  // Released before the switch, because every result but success leaves by an exception.
  curl_slist_free_all(rcpt);
  curl_easy_cleanup(curl);
  // fail never returns, so the cases cannot fall through into each other.
  switch (rc) {
    case CURLE_OK:
      return;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
      fail(Failure::Unreachable, curl_easy_strerror(rc));
    case CURLE_USE_SSL_FAILED:
      fail(Failure::NoTls, curl_easy_strerror(rc));
    case CURLE_LOGIN_DENIED:
      fail(Failure::WrongPassword, lastRefusal);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      fail(Failure::Certificate, curl_easy_strerror(rc));
    default:
      fail(Failure::Server, lastRefusal.empty() ? curl_easy_strerror(rc) : lastRefusal);
  }
}

}  // namespace tarvel::ls::imap
