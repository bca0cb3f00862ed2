#include <cmath>

#include "../bridge/modules.hpp"
#include "tarvel/accounts/accounts.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/ids/client_id.hpp"
#include "tarvel/settings/settings.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace a = tarvel::accounts;

a::Account decodeAccount(const Reader& r) {
  a::Account out;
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

Json encodeAccount(const a::Account& account) {
  Json out = account.record.is_object() ? account.record : Json::object();
  out["id"] = account.id;
  auto put = [&](const char* field, const std::string& value) {
    if (!value.empty() || out.contains(field)) out[field] = value;
  };
  put("email", account.email);
  put("displayName", account.displayName);
  put("color", account.color);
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

std::vector<a::Account> decodeAccounts(const Reader& args, std::string_view field) {
  const Json& list = args.array(field);
  std::vector<a::Account> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.push_back(decodeAccount(args.element(field, list, i).requireObject()));
  }
  return out;
}

Json encodeAccounts(const std::vector<a::Account>& accounts) {
  Json out = Json::array();
  for (const auto& account : accounts) out.push_back(encodeAccount(account));
  return out;
}

a::AccountList decodeList(const Reader& args) {
  return {decodeAccounts(args, "accounts"), args.optString("activeAccountId").value_or("")};
}

std::string provider(const Reader& r, std::string_view field = "provider") {
  return r.oneOf(field, {"gmail", "outlook"});
}

a::Connection decodeConnection(const Reader& r) {
  return {r.optString("id"), provider(r), r.string("email"), r.optString("displayName")};
}

std::vector<a::Connection> decodeConnections(const Reader& args, std::string_view field) {
  const Json& list = args.array(field);
  std::vector<a::Connection> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    out.push_back(decodeConnection(args.element(field, list, i).requireObject()));
  }
  return out;
}

// A count from the service; anything but a whole number counts as 0.
std::int64_t count(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) return static_cast<std::int64_t>(value.get<std::uint64_t>());
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (std::trunc(d) == d && std::fabs(d) < 9.2e15) return static_cast<std::int64_t>(d);
  }
  return 0;
}

const Json& member(const Json& object, const char* field) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(field);
  return it == object.end() ? kNull : *it;
}

// {accounts, email, displayName?, color?, makeActive?, activeAccountId, now, random}
Result<Json> add(const Json& json) {
  Reader args(json);
  a::AccountList list = decodeList(args);
  const std::string random = args.string("random");
  if (random.size() != 4) throw ArgumentError("random must hold 4 base-36 characters");
  auto id = ids::makeClientId("acc", args.integer("now"), random);
  if (!id) return id.error();
  const a::Account& account =
      a::addAccount(list,
                    {args.string("email"), args.optString("displayName"), args.optString("color"),
                     args.optBoolean("makeActive").value_or(true)},
                    id.value());
  Json created = encodeAccount(account);
  return Json{{"accounts", encodeAccounts(list.accounts)},
              {"activeAccountId", list.activeAccountId},
              {"account", std::move(created)}};
}

// The list a new installation starts with: the placeholder account, active.
Json defaultList() {
  return Json{{"accounts", Json::array({Json{{"id", a::kPlaceholderId},
                                             {"email", settings::kPlaceholderAddress},
                                             {"displayName", a::kPlaceholderName},
                                             {"color", a::kPlaceholderColor}}})},
              {"activeAccountId", a::kPlaceholderId}};
}

bool textField(const Json& v, const char* field) {
  auto it = v.find(field);
  return it != v.end() && it->is_string();
}

// A stored account: id (not empty), address, name and colour must be text. An optional field of
// the wrong kind is left out rather than losing the whole account; unknown fields are dropped.
std::optional<Json> storedAccount(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  for (const char* field : {"id", "email", "displayName", "color"}) {
    if (!textField(v, field)) return std::nullopt;
  }
  if (v.at("id").get_ref<const std::string&>().empty()) return std::nullopt;
  Json out = {{"id", v.at("id")},
              {"email", v.at("email")},
              {"displayName", v.at("displayName")},
              {"color", v.at("color")}};
  auto keep = [&](const char* field, std::initializer_list<std::string_view> allowed) {
    if (!textField(v, field)) return;
    const auto& value = v.at(field).get_ref<const std::string&>();
    bool ok = allowed.size() == 0;
    for (auto a : allowed) ok = ok || value == a;
    if (ok) out[field] = value;
  };
  keep("providerConnectionId", {});
  keep("providerType", {"gmail", "outlook", "mock"});
  keep("connectionStatus", {"connected", "disconnected"});
  keep("externalAccountId", {});
  return out;
}

// {state} (the stored state, any shape) -> {accounts, activeAccountId, dropped}: the readable
// accounts, or the default list when none is.
Result<Json> load(const Json& json) {
  const Json& state = Reader(json).raw("state");
  Json accounts = Json::array();
  std::size_t stored = 0;
  if (state.is_object()) {
    auto list = state.find("accounts");
    if (list != state.end() && list->is_array()) {
      stored = list->size();
      for (const auto& entry : *list) {
        if (auto account = storedAccount(entry)) accounts.push_back(std::move(*account));
      }
    }
  }
  Json out = defaultList();
  out["dropped"] = stored - accounts.size();
  if (accounts.empty()) return out;
  out["accounts"] = std::move(accounts);
  if (textField(state, "activeAccountId")) out["activeAccountId"] = state.at("activeAccountId");
  return out;
}

Result<Json> remove(const Json& json) {
  Reader args(json);
  a::AccountList list = decodeList(args);
  a::removeAccount(list, args.string("id"));
  return Json{{"accounts", encodeAccounts(list.accounts)},
              {"activeAccountId", list.activeAccountId}};
}

Result<Json> active(const Json& json) {
  Reader args(json);
  a::AccountList list = decodeList(args);
  const a::Account* account = a::activeAccount(list);
  return account ? encodeAccount(*account) : Json(nullptr);
}

// The whole synchronisation; `changed` tells whether anything differs from the input.
Result<Json> sync(const Json& json) {
  Reader args(json);
  Reader identity = args.object("identity");
  a::SyncInput in{
      decodeList(args),
      decodeConnections(args, "connections"),
      args.string("realProvider"),
      {identity.optString("email").value_or(""), identity.optString("displayName").value_or("")},
      args.integer("now"),
      args.optString("random").value_or("")};
  const Json identityIn = {{"email", in.identity.email}, {"displayName", in.identity.displayName}};
  const std::string providerIn = in.realProvider;
  const std::string activeIn = in.list.activeAccountId;
  auto result = a::syncAccounts(std::move(in));
  if (!result) return result.error();
  const a::SyncOutput& out = result.value();
  Json accounts = encodeAccounts(out.list.accounts);
  Json identityOut = {{"email", out.identity.email}, {"displayName", out.identity.displayName}};
  const bool changed = accounts != args.raw("accounts") || out.list.activeAccountId != activeIn ||
                       out.realProvider != providerIn || identityOut != identityIn;
  return Json{{"accounts", std::move(accounts)},
              {"activeAccountId", out.list.activeAccountId},
              {"realProvider", out.realProvider},
              {"identity", std::move(identityOut)},
              {"changed", changed}};
}

Result<Json> afterDisconnect(const Json& json) {
  Reader args(json);
  Reader connection = args.object("connection");
  a::Connection removed{std::nullopt, provider(connection), connection.string("email"),
                        std::nullopt};
  auto out =
      a::afterDisconnect(decodeList(args), args.optString("connectionId").value_or(""), removed,
                         decodeConnections(args, "remaining"), args.string("realProvider"));
  return Json{{"accounts", encodeAccounts(out.list.accounts)},
              {"activeAccountId", out.list.activeAccountId},
              {"realProvider", out.realProvider}};
}

Result<Json> scope(const Json& json) {
  Reader args(json);
  return Json(a::mailboxScope(decodeAccounts(args, "accounts"), args.optString("stored")));
}

Result<Json> isLinked(const Json& json) {
  Reader args(json);
  return Json(
      a::isLinked(decodeAccount(args.object("account")), decodeConnections(args, "connections")));
}

Result<Json> connectionLabel(const Json& json) {
  return Json(a::connectionLabel(decodeConnection(Reader(json).object("connection"))));
}

// {provider, response, folderCounts?, folderCountsFailed?} -> {text, durationMs, needsFolderCounts}
Result<Json> syncResult(const Json& json) {
  Reader args(json);
  const std::string p = provider(args);
  Reader response = args.object("response");
  a::SyncResponse r{
      count(response.raw("threadsUpserted")), count(response.raw("mailsUpserted")), {}};
  const Json& errors = response.raw("connectionErrors");
  if (errors.is_array()) {
    for (const auto& e : errors) {
      const Json& message = member(e, "message");
      if (message.is_string()) r.errors.push_back(message.get<std::string>());
    }
  }
  std::optional<a::FolderCounts> counts;
  if (args.has("folderCounts")) {
    const Json& body = args.object("folderCounts").value();
    a::FolderCounts fc;
    const Json& list = member(body, "connections");
    if (list.is_array()) {
      for (const auto& c : list) {
        const Json& email = member(c, "email");
        const Json& folders = member(c, "folders");
        fc.connections.push_back(
            {email.is_string() ? email.get<std::string>() : "",
             count(member(folders, "inbox")) + count(member(folders, "inbox_nested")),
             count(member(c, "threadCount")), count(member(c, "mailCount"))});
      }
    }
    fc.threadCount = count(member(member(body, "totals"), "threadCount"));
    fc.mailCount = count(member(member(body, "totals"), "mailCount"));
    counts = std::move(fc);
  }
  auto toast =
      a::syncResultToast(p, r, counts, args.optBoolean("folderCountsFailed").value_or(false));
  if (!toast) return Json{{"text", ""}, {"durationMs", 0}, {"needsFolderCounts", true}};
  return Json{
      {"text", toast->text}, {"durationMs", toast->durationMs}, {"needsFolderCounts", false}};
}

Result<Json> syncFailure(const Json& json) {
  Reader args(json);
  auto toast = a::syncFailureToast(provider(args), args.optString("message").value_or(""));
  return Json{{"text", toast.text}, {"durationMs", toast.durationMs}};
}

}  // namespace

void registerAccountFunctions(Registry& r) {
  r.add("accounts.defaults", [](const Json&) -> Result<Json> { return defaultList(); });
  r.add("accounts.load", load);
  r.add("accounts.add", add);
  r.add("accounts.remove", remove);
  r.add("accounts.active", active);
  r.add("accounts.sync", sync);
  r.add("accounts.afterDisconnect", afterDisconnect);
  r.add("accounts.scope", scope);
  r.add("accounts.isLinked", isLinked);
  r.add("accounts.connectionLabel", connectionLabel);
  r.add("accounts.syncResult", syncResult);
  r.add("accounts.syncFailure", syncFailure);
}

}  // namespace tarvel::bridge::detail
