#pragma once
// The account records on the bridge: their declared shapes and the one decoder and encoder,
// shared by the accounts and mail functions.

#include <string_view>
#include <vector>

#include "tarvel/accounts/accounts.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/bridge/shape.hpp"

namespace tarvel::accounts::detail {

// "gmail" | "outlook": the one name the interface knows a mail provider by.
bridge::Shape providerShape();
bridge::Shape accountShape();
bridge::Shape connectionShape();
bridge::Shape accountsStateShape();  // {accounts, activeAccountId}

Account decodeAccount(const bridge::Reader& r);
std::vector<Account> decodeAccounts(const bridge::Reader& args, std::string_view field);
nlohmann::json encodeAccount(const Account& account);
nlohmann::json encodeAccounts(const std::vector<Account>& accounts);
Connection decodeConnection(const bridge::Reader& r);
std::vector<Connection> decodeConnections(const bridge::Reader& args, std::string_view field);

}  // namespace tarvel::accounts::detail
