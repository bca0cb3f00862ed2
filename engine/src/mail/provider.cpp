/*
 * Chooses between the backend and the demo, and finds the kind, account and connection a mail call
 * should use. Each choice goes from the most specific source to the most general one and stops at
 * the first that names Gmail or Outlook. The string realProvider stands for a connection still
 * pending and is matched by exact name.
 */
#include "tarvel/mail/provider.hpp"

#include <algorithm>

#include "tarvel/mail/ids.hpp"

namespace tarvel::mail {
namespace {

bool mailKind(std::string_view kind) { return kind == "gmail" || kind == "outlook"; }

// Without a colon, find returns npos and the whole text comes back.
std::string_view beforeColon(std::string_view s) { return s.substr(0, s.find(':')); }

}  // namespace

ProviderChoice chooseProvider(std::string_view realProvider,
                              const std::vector<accounts::Account>& accounts, bool authenticated) {
  if (realProvider == "gmail-pending" || realProvider == "outlook-pending") {
    return ProviderChoice::Backend;
  }
  const bool named = std::any_of(accounts.begin(), accounts.end(), [](const auto& a) {
    return (a.providerType && mailKind(*a.providerType)) ||
           (a.externalAccountId && (a.externalAccountId->starts_with("gmail:") ||
                                    a.externalAccountId->starts_with("outlook:")));
  });
  // A signed-in user gets the backend even when no account names a mail service.
  return named || authenticated ? ProviderChoice::Backend : ProviderChoice::Demo;
}

Credentials mailboxCredentials(const accounts::Account* active,
                               const std::vector<accounts::Connection>& connections,
                               std::string_view realProvider) {
  // The account's own type comes first, then its connection's provider, then the prefix of its
  // external id.
  if (active != nullptr) {
    if (active->providerType && mailKind(*active->providerType)) {
      return {*active->providerType, active->id};
    }
    if (active->linked()) {
      auto c = std::find_if(connections.begin(), connections.end(),
                            [&](const auto& c) { return c.id == active->providerConnectionId; });
      if (c != connections.end() && mailKind(c->provider)) return {c->provider, active->id};
    }
    // The colon is required because beforeColon would return a bare "gmail" whole and let it pass
    // as a kind.
    if (active->externalAccountId && active->externalAccountId->find(':') != std::string::npos) {
      const auto kind = beforeColon(*active->externalAccountId);
      if (mailKind(kind)) return {std::string(kind), active->id};
    }
  }
  std::string kind = "mock";
  if (realProvider == "gmail-pending") kind = "gmail";
  if (realProvider == "outlook-pending") kind = "outlook";
  if (realProvider == "imap-pending") kind = "imap";
  // A pending kind is paired with the demo account id too, since no account named a service.
  return {kind, kDemoAccountId};
}

std::optional<std::string> sendConnection(std::string_view kind,
                                          std::optional<std::string_view> sourceMailId,
                                          std::optional<std::string_view> activeConnectionId) {
  // A reply leaves through the connection of the mail it answers, but only when that mail is of
  // the same kind; "outlook:x:1" is ignored for a Gmail send.
  if (sourceMailId && beforeColon(*sourceMailId) == kind) {
    if (auto connection = connectionIdOf(*sourceMailId)) return std::string(*connection);
  }
  if (activeConnectionId && !activeConnectionId->empty()) return std::string(*activeConnectionId);
  return std::nullopt;
}

}  // namespace tarvel::mail
