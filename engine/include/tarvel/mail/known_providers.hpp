#pragma once
// Server settings of well-known mail providers, found from an address's domain, so a person
// connecting their own mailbox only types the address and the password.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::mail {

struct ServerSetting {
  std::string host;
  int port = 0;
  std::string security;  // "tls" or "starttls"
};

struct KnownProvider {
  std::string id;  // "gmail", "outlook", …
  ServerSetting imap;
  ServerSetting smtp;
  // The provider only lets mail programs in with an app password made in its account settings.
  bool needsAppPassword = false;
};

// The provider of the address's domain (matched without case); nothing for other domains.
std::optional<KnownProvider> knownProvider(std::string_view email);

}  // namespace tarvel::mail
