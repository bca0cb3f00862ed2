// Mail submission over SMTP (libcurl): STARTTLS or TLS, AUTH, the server's certificate verified
// for the host, or held to the key of the certificate the user trusted for the IMAP server. A
// refusal carries the server's own reply.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "imap/imap_client.hpp"

namespace tarvel::ls::imap {

struct Submission {
  ServerAddress server;
  std::string user;
  std::string password;
  std::optional<std::string> trustedKeyPin;  // "sha256//<base64>" of a key the user trusts
  bool allowPlainOnLoopback = false;
  std::string from;                     // envelope sender
  std::vector<std::string> recipients;  // To, Cc and Bcc
  std::string message;                  // the whole message
};

// Throws ImapFailure: Unreachable, NoTls, Certificate, WrongPassword, or Server with the
// server's reply ("550 5.1.1 <x@y>: Recipient address rejected").
void submit(const Submission& s);

}  // namespace tarvel::ls::imap
