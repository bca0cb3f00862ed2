#pragma once
// Which mail provider serves the client, whose mailbox it speaks for, and which connection a
// sent mail goes out through.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/accounts/accounts.hpp"

namespace tarvel::mail {

enum class ProviderChoice { Backend, Demo };

// The service's provider while a mailbox is pending, an account names one, or a user is signed
// in; otherwise the demo.
ProviderChoice chooseProvider(std::string_view realProvider,
                              const std::vector<accounts::Account>& accounts, bool authenticated);

struct Credentials {
  std::string kind;  // gmail, outlook, imap or mock
  std::string accountId;
};
// The mailbox kind of the active account: its own kind, its connection's, its external id's, else
// the pending provider setting (then for the demo account).
Credentials mailboxCredentials(const accounts::Account* active,
                               const std::vector<accounts::Connection>& connections,
                               std::string_view realProvider);

// The connection a sent mail goes out through: that of the mail replied to or forwarded when it
// is of the session's kind, else the active one.
std::optional<std::string> sendConnection(std::string_view kind,
                                          std::optional<std::string_view> sourceMailId,
                                          std::optional<std::string_view> activeConnectionId);

}  // namespace tarvel::mail
