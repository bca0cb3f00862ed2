/*
 * Turns account and connection records from JSON into structs and back, and declares the shapes
 * they have on the bridge. A decoded account carries its source object in `record`; encodeAccount
 * starts from a copy of it and writes the known fields over it, so fields the engine doesn't know
 * survive a round trip.
 */
#include "codec.hpp"

namespace tarvel::accounts::detail {

using bridge::Reader;
using Json = nlohmann::json;
namespace b = tarvel::bridge;

b::Shape providerShape() { return b::listed({"gmail", "outlook"}).named("MailProvider"); }

// providerType also allows "mock", which an account gets after its disconnect; a connection's
// provider can't be that.
b::Shape accountShape() {
  return b::object({{"id", b::string()},
                    {"email", b::string()},
                    {"displayName", b::string()},
                    {"color", b::string()},
                    b::opt("providerConnectionId", b::string()),
                    b::opt("providerType", b::listed({"gmail", "outlook", "mock"})),
                    b::opt("connectionStatus", b::listed({"connected", "disconnected"})),
                    b::opt("externalAccountId", b::string())})
      .named("Account");
}

b::Shape connectionShape() {
  return b::object({b::opt("id", b::string()),
                    {"provider", providerShape()},
                    {"email", b::string()},
                    b::opt("displayName", b::string())})
      .named("MailConnection");
}

b::Shape accountsStateShape() {
  return b::object({{"accounts", b::array(accountShape())}, {"activeAccountId", b::string()}})
      .named("AccountsState");
}

// Missing text becomes "", which encodeAccount later uses to avoid adding fields the record never
// had.
Account decodeAccount(const Reader& r) {
  Account out;
  out.id = r.string("id");
  out.email = r.optString("email").value_or("");
  out.displayName = r.optString("displayName").value_or("");
  out.color = r.optString("color").value_or("");
  out.providerConnectionId = r.optString("providerConnectionId");
  out.providerType = r.optString("providerType");
  out.connectionStatus = r.optString("connectionStatus");
  out.externalAccountId = r.optString("externalAccountId");
  out.record = r.value();
  return out;
}

std::vector<Account> decodeAccounts(const Reader& args, std::string_view field) {
  const Json& list = args.array(field);
  std::vector<Account> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.push_back(decodeAccount(args.element(field, list, i).requireObject()));
  }
  return out;
}

// An account made by the engine has no record object and starts from an empty one.
Json encodeAccount(const Account& account) {
  Json out = account.record.is_object() ? account.record : Json::object();
  out["id"] = account.id;
  // Empty text is written only over an existing field: a record without "color" comes back without
  // it, while a name that was cleared is stored as "".
  auto put = [&](const char* field, const std::string& value) {
    if (!value.empty() || out.contains(field)) out[field] = value;
  };
  put("email", account.email);
  put("displayName", account.displayName);
  put("color", account.color);
  // The erase matters because `out` began as the old record: without it, a link reset by
  // afterDisconnect would come back with its former id.
  auto putOptional = [&](const char* field, const std::optional<std::string>& value) {
    if (value) {
      out[field] = *value;
    } else {
      out.erase(field);
    }
  };
  putOptional("providerConnectionId", account.providerConnectionId);
  putOptional("providerType", account.providerType);
  putOptional("connectionStatus", account.connectionStatus);
  putOptional("externalAccountId", account.externalAccountId);
  return out;
}

Json encodeAccounts(const std::vector<Account>& accounts) {
  Json out = Json::array();
  for (const auto& account : accounts) out.push_back(encodeAccount(account));
  return out;
}

// The braces fill the struct by position, so their order must follow the members of Connection.
Connection decodeConnection(const Reader& r) {
  return {r.optString("id"), r.string("provider"), r.string("email"), r.optString("displayName")};
}

std::vector<Connection> decodeConnections(const Reader& args, std::string_view field) {
  const Json& list = args.array(field);
  std::vector<Connection> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.push_back(decodeConnection(args.element(field, list, i).requireObject()));
  }
  return out;
}

}  // namespace tarvel::accounts::detail
