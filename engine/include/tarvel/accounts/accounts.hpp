#pragma once
// The client's list of accounts and how it follows the service's mailbox connections.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/result.hpp"

namespace tarvel::accounts {

inline constexpr const char* kPlaceholderId = "acc-personal";
inline constexpr const char* kPlaceholderName = "Persoonlijk";
inline constexpr const char* kPlaceholderColor = "#14b8a6";
inline constexpr const char* kDefaultColor = "#22d3ee";
inline constexpr const char* kDefaultIdentityName = "Jij";
// Colours of new linked accounts, tried in this order.
inline constexpr const char* kPalette[] = {"#14b8a6", "#22d3ee", "#4ade80", "#f87171",
                                           "#facc15", "#a78bfa", "#f97316"};

struct Account {
  std::string id;
  std::string email;
  std::string displayName;
  std::string color;
  std::optional<std::string> providerConnectionId;  // empty counts as none
  std::optional<std::string> providerType;
  std::optional<std::string> connectionStatus;
  std::optional<std::string> externalAccountId;
  // Every field as it came in, so fields these rules do not know survive.
  nlohmann::json record = nlohmann::json::object();

  [[nodiscard]] bool linked() const {
    return providerConnectionId.has_value() && !providerConnectionId->empty();
  }
};

struct Connection {
  std::optional<std::string> id;  // empty counts as none
  std::string provider;           // "gmail" or "outlook"
  std::string email;
  std::optional<std::string> displayName;
};

struct AccountList {
  std::vector<Account> accounts;
  std::string activeAccountId;
};

struct Identity {
  std::string email;
  std::string displayName;
};

// provider + ":" + address: how an account remembers its connection without the id.
std::string externalKey(const Connection& c);
// The connection's display name, else the part of the address before "@", else the address.
std::string connectionName(const Connection& c);
// "<display name or address> (<provider>)"
std::string connectionLabel(const Connection& c);
// The placeholder address or the placeholder id.
bool isPlaceholder(const Account& a);

struct NewAccount {
  std::string email;
  std::optional<std::string> displayName;  // default: the part of the address before "@"
  std::optional<std::string> color;        // default: kDefaultColor
  bool makeActive = true;
};
// Appends an account with `id` and returns it; active when asked.
const Account& addAccount(AccountList& list, NewAccount fields, std::string id);
// The first palette colour no account uses yet; the first colour when all are taken.
std::string firstFreeColor(const std::vector<Account>& accounts);
// False (nothing changes) when the id is unknown or it is the only account; the first remaining
// account becomes active when the active one goes.
bool removeAccount(AccountList& list, std::string_view id);
// The account whose id is active, else the first; null for an empty list.
const Account* activeAccount(const AccountList& list);

struct SyncInput {
  AccountList list;
  std::vector<Connection> connections;
  std::string realProvider;
  Identity identity;
  std::int64_t now = 0;
  // Four base-36 characters per account the run may create, consumed in order.
  std::string random;
};
struct SyncOutput {
  AccountList list;
  std::string realProvider;
  Identity identity;
};
// The accounts made to follow the connections. The same input twice gives the same output; an
// empty connection list changes nothing.
Result<SyncOutput> syncAccounts(SyncInput in);

// After a connection was removed on the service: its account goes (or becomes the placeholder
// when it is the only one) and the pending provider setting follows the connections left.
struct DisconnectOutput {
  AccountList list;
  std::string realProvider;
};
DisconnectOutput afterDisconnect(AccountList list, std::string_view connectionId,
                                 const Connection& removed,
                                 const std::vector<Connection>& remaining,
                                 std::string realProvider);

// "merged" or the connection id of the one mailbox the scope means.
std::string mailboxScope(const std::vector<Account>& accounts,
                         const std::optional<std::string>& stored);

// Linked to one of the listed connections, by id or by provider:address.
bool isLinked(const Account& a, const std::vector<Connection>& connections);

// Texts of a manual synchronisation.
struct Toast {
  std::string text;
  std::int64_t durationMs = 0;
};
struct FolderCount {
  std::string email;
  std::int64_t inbox = 0;  // inbox + inbox_nested
  std::int64_t threadCount = 0;
  std::int64_t mailCount = 0;
};
struct FolderCounts {
  std::vector<FolderCount> connections;
  std::int64_t threadCount = 0;  // totals
  std::int64_t mailCount = 0;
};
struct SyncResponse {
  std::int64_t threadsUpserted = 0;
  std::int64_t mailsUpserted = 0;
  std::vector<std::string> errors;
};
// Null when an Outlook sync fetched nothing without errors and the folder counts are not known
// yet (`countsFailed` false and no `counts`): fetch them and ask again.
std::optional<Toast> syncResultToast(std::string_view provider, const SyncResponse& response,
                                     const std::optional<FolderCounts>& counts, bool countsFailed);
Toast syncFailureToast(std::string_view provider, std::string_view message);

}  // namespace tarvel::accounts
