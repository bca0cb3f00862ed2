/*
 * Puts the account logic on the bridge: each wrapper decodes its JSON arguments, calls the
 * function in tarvel::accounts and encodes the result, and registerAccountFunctions publishes the
 * wrappers under their "accounts." names with their shapes. The caller holds the state and passes
 * the list in on each call, so a changed list takes effect only when the caller keeps the returned
 * one. load and syncResult are more tolerant than the rest, as they read stored data and service
 * replies of unknown shape.
 */
#include "../bridge/modules.hpp"
#include "codec.hpp"
#include "tarvel/accounts/accounts.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/ids/client_id.hpp"
#include "tarvel/settings/settings.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace a = tarvel::accounts;
using a::detail::accountShape;
using a::detail::accountsStateShape;
using a::detail::connectionShape;
using a::detail::decodeAccount;
using a::detail::decodeAccounts;
using a::detail::decodeConnection;
using a::detail::decodeConnections;
using a::detail::encodeAccount;
using a::detail::encodeAccounts;
using a::detail::providerShape;

a::AccountList decodeList(const Reader& args) {
  return {decodeAccounts(args, "accounts"), args.string("activeAccountId")};
}

// A count from the service; anything but a whole number >= 0 counts as 0.
std::int64_t count(const Json& value) { return wholeCount(value).value_or(0); }

// Returns the shared null for a missing field or a non-object, so lookups can be chained:
// member(member(body, "totals"), "mailCount") is null even without "totals", and count makes that
// 0. The reference otherwise points into `object` and must not outlive it.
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
  // The id is made before the list is changed, so bad random input ends the call with an error and
  // no new account.
  auto id = ids::newClientId("acc", args.integer("now"), args.string("random"));
  if (!id) return id.error();
  const a::Account& account =
      a::addAccount(list,
                    {args.string("email"), args.optString("displayName"), args.optString("color"),
                     args.optBoolean("makeActive").value_or(true)},
                    id.value());
  // `account` refers into list.accounts, so it is encoded while the list is unchanged.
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

// Also false for a value that isn't an object, as find then returns end().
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
  // An empty `allowed` accepts any text; otherwise the value must be on the list. A providerType
  // of "other" is left out while the account itself stays.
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
  // Read raw because the stored state may be anything, including null or a list; each entry is
  // then judged on its own.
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
  // Starting from the defaults gives every result a full set of fields, whichever parts of the
  // state were readable.
  Json out = defaultList();
  // Can't go below zero, as at most one account is kept per stored entry: 5 entries with 2
  // unreadable ones give 2. Set before the early return so that a fallback to the defaults also
  // reports its losses.
  out["dropped"] = stored - accounts.size();
  if (accounts.empty()) return out;
  out["accounts"] = std::move(accounts);
  // A readable account was found, so `state` is an object here. The id isn't checked against the
  // kept accounts; activeAccount falls back to the first if it was dropped. Without a stored id
  // the default one stays.
  if (textField(state, "activeAccountId")) out["activeAccountId"] = state.at("activeAccountId");
  return out;
}

// The result of removeAccount is not needed: for an unknown id or the last account the list simply
// comes back as it was.
Result<Json> remove(const Json& json) {
  Reader args(json);
  a::AccountList list = decodeList(args);
  a::removeAccount(list, args.string("id"));
  return Json{{"accounts", encodeAccounts(list.accounts)},
              {"activeAccountId", list.activeAccountId}};
}

// An empty list gives JSON null rather than an error.
Result<Json> active(const Json& json) {
  Reader args(json);
  a::AccountList list = decodeList(args);
  const a::Account* account = a::activeAccount(list);
  return account ? encodeAccount(*account) : Json(nullptr);
}

// The whole synchronisation; `changed` tells whether anything differs from the input.
Result<Json> sync(const Json& json) {
  // Missing identity fields and missing random text become "". The latter is enough as long as no
  // connection needs a new account; otherwise syncAccounts returns an error.
  Reader args(json);
  Reader identity = args.object("identity");
  a::SyncInput in{
      decodeList(args),
      decodeConnections(args, "connections"),
      args.string("realProvider"),
      {identity.optString("email").value_or(""), identity.optString("displayName").value_or("")},
      args.integer("now"),
      args.optString("random").value_or("")};
  // Copies for the comparison below, taken now because `in` is moved into syncAccounts.
  const Json identityIn = {{"email", in.identity.email}, {"displayName", in.identity.displayName}};
  const std::string providerIn = in.realProvider;
  const std::string activeIn = in.list.activeAccountId;
  auto result = a::syncAccounts(std::move(in));
  if (!result) return result.error();
  const a::SyncOutput& out = result.value();
  Json accounts = encodeAccounts(out.list.accounts);
  Json identityOut = {{"email", out.identity.email}, {"displayName", out.identity.displayName}};
  // The accounts are compared as JSON with the raw input. This works because encodeAccount builds
  // on the original record: an untouched account encodes to an equal object, unknown fields
  // included. The identity is compared in its decoded form, so a missing name that stays "" is no
  // change.
  const bool changed = accounts != args.raw("accounts") || out.list.activeAccountId != activeIn ||
                       out.realProvider != providerIn || identityOut != identityIn;
  return Json{{"accounts", std::move(accounts)},
              {"activeAccountId", out.list.activeAccountId},
              {"realProvider", out.realProvider},
              {"identity", std::move(identityOut)},
              {"changed", changed}};
}

// The removed connection needs only provider and address, from which its key is built. A missing
// connectionId becomes "", which makes the search go by that key alone.
Result<Json> afterDisconnect(const Json& json) {
  Reader args(json);
  Reader connection = args.object("connection");
  a::Connection removed{std::nullopt, connection.string("provider"), connection.string("email"),
                        std::nullopt};
  auto out =
      a::afterDisconnect(decodeList(args), args.optString("connectionId").value_or(""), removed,
                         decodeConnections(args, "remaining"), args.string("realProvider"));
  return Json{{"accounts", encodeAccounts(out.list.accounts)},
              {"activeAccountId", out.list.activeAccountId},
              {"realProvider", out.realProvider}};
}

// A missing `stored` is passed on as no value, so two or more mailboxes then give "merged".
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
  // Runs in up to two rounds: when syncResultToast can't decide on a text yet, the caller gets
  // needsFolderCounts and calls again with the folder counts, or with folderCountsFailed if they
  // couldn't be had.
  Reader args(json);
  const std::string p = args.string("provider");
  Reader response = args.object("response");
  a::SyncResponse r{
      count(response.raw("threadsUpserted")), count(response.raw("mailsUpserted")), {}};
  const Json& errors = response.raw("connectionErrors");
  // Anything but a list counts as no errors, and entries without a text message are skipped, so a
  // malformed reply still leads to a toast.
  if (errors.is_array()) {
    for (const auto& e : errors) {
      const Json& message = member(e, "message");
      if (message.is_string()) r.errors.push_back(message.get<std::string>());
    }
  }
  // Left empty unless folder counts were passed, so that "not fetched yet" stays distinct from
  // counts that are all 0.
  std::optional<a::FolderCounts> counts;
  if (args.has("folderCounts")) {
    const Json& body = args.object("folderCounts").value();
    a::FolderCounts fc;
    const Json& list = member(body, "connections");
    if (list.is_array()) {
      for (const auto& c : list) {
        const Json& email = member(c, "email");
        const Json& folders = member(c, "folders");
        // Nested inbox folders count towards the inbox: 12 and 3 give 15, and missing folders give
        // 0. An entry that isn't an object still adds a row, with an empty address and zeros.
        fc.connections.push_back(
            {email.is_string() ? email.get<std::string>() : "",
             count(member(folders, "inbox")) + count(member(folders, "inbox_nested")),
             count(member(c, "threadCount")), count(member(c, "mailCount"))});
      }
    }
    // Taken from the reply's own totals, not summed over the connections above.
    fc.threadCount = count(member(member(body, "totals"), "threadCount"));
    fc.mailCount = count(member(member(body, "totals"), "mailCount"));
    counts = std::move(fc);
  }
  auto toast =
      a::syncResultToast(p, r, counts, args.optBoolean("folderCountsFailed").value_or(false));
  // The empty text and zero duration only fill the declared shape; the caller must look at
  // needsFolderCounts before showing anything.
  if (!toast) return Json{{"text", ""}, {"durationMs", 0}, {"needsFolderCounts", true}};
  return Json{
      {"text", toast->text}, {"durationMs", toast->durationMs}, {"needsFolderCounts", false}};
}

Result<Json> syncFailure(const Json& json) {
  Reader args(json);
  auto toast = a::syncFailureToast(args.string("provider"), args.optString("message").value_or(""));
  return Json{{"text", toast.text}, {"durationMs", toast.durationMs}};
}

// Common to both toast functions; accounts.syncResult extends it with needsFolderCounts.
Shape toastShape() {
  return object({{"text", string()}, {"durationMs", integer()}}).named("ToastText");
}

}  // namespace

// `state` is the base of most shapes here: with() yields an extended shape and leaves the original
// as it is, so one function's extra fields don't show up in another's. A field that a wrapper
// starts to read or return must be added to its shape here as well.
void registerAccountFunctions(Registry& r) {
  const Shape state = accountsStateShape();
  const Shape identity = object({{"email", string()}, {"displayName", string()}}).named("Identity");
  r.addConstant("accountsDefaults",
                "the list a new installation starts with: the placeholder, active", state,
                defaultList());
  // The state is declared as any() because load does its own checking, entry by entry.
  r.add("accounts.load",
        {"the readable accounts of a stored state (any shape), else the defaults; `dropped` counts "
         "the rest",
         object({{"state", any()}}), state.with({{"dropped", integer()}})},
        load);
  r.add("accounts.add",
        {"appends an account (active unless makeActive is false); `random`: 4 base-36 characters",
         state.with({{"email", string()},
                     opt("displayName", string()),
                     opt("color", string()),
                     opt("makeActive", boolean()),
                     {"now", integer()},
                     {"random", string()}}),
         state.with({{"account", accountShape()}})},
        add);
  r.add("accounts.remove",
        {"removes an account; the last one stays, the first left becomes active",
         state.with({{"id", string()}}), state},
        remove);
  // Only tells the colour; the caller passes it to accounts.add, which otherwise uses the fixed
  // default colour.
  r.add("accounts.freeColor",
        {"the colour a new account takes: the first of the palette no account uses yet", state,
         string()},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return Json(a::firstFreeColor(decodeList(args).accounts));
        });
  r.add("accounts.active",
        {"the active account, else the first; null for none", state, accountShape().orNull()},
        active);
  // A second run over its own output finds each account by id or key, so it needs no new ids and,
  // with the same connections, reports `changed` as false.
  r.add("accounts.sync",
        {"links, adds and cleans up accounts to follow the connections; idempotent; `random` holds "
         "4 base-36 characters per account it may create",
         state.with({{"connections", array(connectionShape())},
                     {"realProvider", string()},
                     {"identity", identity},
                     {"now", integer()},
                     opt("random", string())}),
         state.with({{"realProvider", string()}, {"identity", identity}, {"changed", boolean()}})},
        sync);
  r.add("accounts.afterDisconnect",
        {"the accounts and pending provider after the service removed a connection",
         state.with({opt("connectionId", string()),
                     {"connection", object({{"provider", providerShape()}, {"email", string()}})},
                     {"remaining", array(connectionShape())},
                     {"realProvider", string()}}),
         state.with({{"realProvider", string()}})},
        afterDisconnect);
  r.add("accounts.scope",
        {"\"merged\" or the connection id of the one mailbox a stored scope means",
         object({{"accounts", array(accountShape())}, opt("stored", string())}), string()},
        scope);
  r.add(
      "accounts.isLinked",
      {"linked to a listed connection, by id or by provider:address",
       object({{"account", accountShape()}, {"connections", array(connectionShape())}}), boolean()},
      isLinked);
  r.add("accounts.connectionLabel",
        {"\"<display name or address> (<provider>)\"", object({{"connection", connectionShape()}}),
         string()},
        connectionLabel);
  // The reply's fields are any() and optional, since syncResult turns bad counts into 0 and a bad
  // error list into none.
  r.add(
      "accounts.syncResult",
      {"the toast after a manual sync; needsFolderCounts: fetch the Outlook folder counts and ask "
       "again",
       object({{"provider", providerShape()},
               {"response", object({opt("threadsUpserted", any()), opt("mailsUpserted", any()),
                                    opt("connectionErrors", any())})
                                .named("MailSyncResponse")},
               opt("folderCounts", any()),
               opt("folderCountsFailed", boolean())}),
       toastShape().with({{"needsFolderCounts", boolean()}})},
      syncResult);
  r.add("accounts.syncFailure",
        {"the toast after a failed manual sync",
         object({{"provider", providerShape()}, opt("message", string())}), toastShape()},
        syncFailure);
}

}  // namespace tarvel::bridge::detail
