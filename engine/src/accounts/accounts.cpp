/*
 * Keeps the account list in step with the mail connections of a service. syncAccounts matches each
 * connection to an account through accountFor, adds an account where none matches, fills it
 * through link and then has cleanUp drop stale, placeholder and duplicate accounts;
 * afterDisconnect undoes the link of one removed connection. The state comes in by value and goes
 * out as the result, so nothing is kept between calls. removeAccount refuses to empty a list, and
 * the clean-up passes lean on that.
 */
#include "tarvel/accounts/accounts.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/ids/client_id.hpp"
#include "tarvel/mail/mailbox.hpp"
#include "tarvel/settings/settings.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::accounts {
namespace {

std::string localPart(std::string_view email) {
  return std::string(email.substr(0, std::min(email.find('@'), email.size())));
}

std::optional<std::size_t> indexOf(const AccountList& list, std::string_view id) {
  for (std::size_t i = 0; i < list.accounts.size(); ++i) {
    if (list.accounts[i].id == id) return i;
  }
  return std::nullopt;
}

// An empty id counts as none, so such a connection is matched by its provider:address key instead.
bool hasId(const Connection& c) { return c.id.has_value() && !c.id->empty(); }


// Overwrites what the connection dictates and leaves the account's own id and colour alone. A
// connection without id keeps the old providerConnectionId in place, which is why cleanUp must be
// told which accounts were touched.
void link(Account& a, const Connection& c) {
  a.email = c.email;
  a.displayName = connectionName(c);
  a.providerType = c.provider;
  a.connectionStatus = "connected";
  a.externalAccountId = externalKey(c);
  if (hasId(c)) a.providerConnectionId = c.id;
}

// Where connection `c` shows: linked by id, else by provider:address, else the untouched
// placeholder when it is the only account.
std::optional<std::size_t> accountFor(const AccountList& list, const Connection& c) {
  const auto& accounts = list.accounts;
  // The id goes first over the whole list, so a connection whose address changed still finds its
  // account.
  if (hasId(c)) {
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      if (accounts[i].linked() && *accounts[i].providerConnectionId == *c.id) return i;
    }
  }
  const std::string key = externalKey(c);
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].externalAccountId == key) return i;
  }
  // Taking over the lone placeholder keeps its id and colour instead of adding a second account
  // beside it.
  if (accounts.size() == 1 && isPlaceholder(accounts[0]) && !accounts[0].linked()) return 0;
  return std::nullopt;
}

// Works with ids because each removal shifts the positions behind it. If the ids cover the whole
// list, the last account survives: removing A and B from [A, B] leaves B.
void removeAll(AccountList& list, const std::vector<std::string>& ids) {
  for (const auto& id : ids) removeAccount(list, id);
}

// Each pass first gathers ids and removes afterwards, since erasing during the loop would
// invalidate its iterators.
void cleanUp(AccountList& list, const std::vector<Connection>& connections,
             const std::set<std::string>& touched) {
  std::set<std::string> connectionIds;
  for (const auto& c : connections) {
    if (hasId(c)) connectionIds.insert(*c.id);
  }
  std::vector<std::string> gone;
  for (const auto& a : list.accounts) {
    // An account a listed connection without id just updated still shows that connection.
    if (a.linked() && !connectionIds.contains(*a.providerConnectionId) && !touched.contains(a.id)) {
      gone.push_back(a.id);
    }
  }
  removeAll(list, gone);

  gone.clear();
  for (const auto& a : list.accounts) {
    if (isPlaceholder(a) && !a.linked()) gone.push_back(a.id);
  }
  removeAll(list, gone);

  std::map<std::string, std::vector<const Account*>> byAddress;
  for (const auto& a : list.accounts) {
    byAddress[text::toLower(text::trim(a.email))].push_back(&a);
  }
  gone.clear();
  for (const auto& [address, group] : byAddress) {
    if (group.size() < 2) continue;
    // Without a linked account in the group there is none to prefer, so all stay. Several linked
    // accounts with one address, say from two providers, also stay; only their unlinked doubles
    // go.
    if (std::none_of(group.begin(), group.end(), [](const Account* a) { return a->linked(); })) {
      continue;
    }
    for (const Account* a : group) {
      if (!a->linked()) gone.push_back(a->id);
    }
  }
  removeAll(list, gone);

  // Looked up after the last removal, as an earlier iterator would be invalid. The active account
  // moves only when it is gone or not linked.
  auto firstLinked = std::find_if(list.accounts.begin(), list.accounts.end(),
                                  [](const Account& a) { return a.linked(); });
  if (firstLinked == list.accounts.end()) return;
  auto active = indexOf(list, list.activeAccountId);
  if (!active || !list.accounts[*active].linked()) list.activeAccountId = firstLinked->id;
}

}  // namespace

// The accounts' colours are lower-cased but the palette is compared as written, so its entries
// must be in lower case to be recognised as used. Once all are taken the first is handed out
// again.
std::string firstFreeColor(const std::vector<Account>& accounts) {
  std::set<std::string> used;
  for (const auto& a : accounts) used.insert(text::toLower(text::trim(a.color)));
  for (const char* color : kPalette) {
    if (!used.contains(color)) return color;
  }
  return kPalette[0];
}

// Stored in accounts as externalAccountId and compared exactly, so a change of this form would
// stop stored accounts from matching by key.
std::string externalKey(const Connection& c) { return c.provider + ":" + c.email; }

// Falls back to the part before the '@', and to the whole address when that part is empty.
std::string connectionName(const Connection& c) {
  if (c.displayName && !c.displayName->empty()) return *c.displayName;
  std::string local = localPart(c.email);
  return local.empty() ? c.email : local;
}

std::string connectionLabel(const Connection& c) {
  const std::string& name = c.displayName && !c.displayName->empty() ? *c.displayName : c.email;
  return name + " (" + c.provider + ")";
}

// Either sign is enough. An account that took over the placeholder keeps its id and still counts
// as one, so callers that mean an unused placeholder must also test linked().
bool isPlaceholder(const Account& a) {
  return a.email == settings::kPlaceholderAddress || a.id == kPlaceholderId;
}

// The returned reference points into the vector and holds only until the list next changes.
const Account& addAccount(AccountList& list, NewAccount fields, std::string id) {
  Account a;
  a.id = std::move(id);
  a.displayName = fields.displayName && !fields.displayName->empty() ? *fields.displayName
                                                                     : localPart(fields.email);
  // Moved only now, because the name above may still need the address.
  a.email = std::move(fields.email);
  a.color = fields.color && !fields.color->empty() ? *fields.color : kDefaultColor;
  if (fields.makeActive) list.activeAccountId = a.id;
  list.accounts.push_back(std::move(a));
  return list.accounts.back();
}

// False means nothing changed: the id is unknown or the account is the last one.
bool removeAccount(AccountList& list, std::string_view id) {
  if (list.accounts.size() <= 1) return false;
  const std::string removed(id);  // `id` may point into the account about to go
  auto i = indexOf(list, removed);
  if (!i) return false;
  list.accounts.erase(list.accounts.begin() + static_cast<std::ptrdiff_t>(*i));
  if (list.activeAccountId == removed) list.activeAccountId = list.accounts.front().id;
  return true;
}

// An unknown active id falls back to the first account; null comes back only for an empty list.
const Account* activeAccount(const AccountList& list) {
  if (list.accounts.empty()) return nullptr;
  auto i = indexOf(list, list.activeAccountId);
  return &list.accounts[i.value_or(0)];
}

Result<SyncOutput> syncAccounts(SyncInput in) {
  SyncOutput out{std::move(in.list), std::move(in.realProvider), std::move(in.identity)};
  // Without connections nothing is touched, not even accounts with a stale link.
  if (in.connections.empty()) return out;
  const Connection& first = in.connections.front();

  if (out.realProvider == "mock") {
    out.realProvider = first.provider == "gmail" ? "gmail-pending" : "outlook-pending";
  }

  std::set<std::string> touched;
  std::size_t randomAt = 0;
  for (const auto& c : in.connections) {
    // Searches the list as earlier turns left it, so two connections with the same provider and
    // address end up on one account, and the later one's details win.
    auto i = accountFor(out.list, c);
    if (!i) {
      // Checked first because substr would silently return a shorter piece. With 4 characters per
      // account, a second new account reads characters 4 to 7 and needs a string of at least 8.
      if (randomAt + ids::kRandomLength > in.random.size()) {
        return Error{bridge::kBadArguments,
                     "random must hold 4 base-36 characters for every new account"};
      }
      auto id = ids::newClientId("acc", in.now,
                                 std::string_view(in.random).substr(randomAt, ids::kRandomLength));
      if (!id) return id.error();
      randomAt += ids::kRandomLength;
      // The colour is chosen before the account joins the list, so several new accounts get
      // different colours while the palette lasts.
      addAccount(out.list, {c.email, connectionName(c), firstFreeColor(out.list.accounts), false},
                 id.value());
      i = out.list.accounts.size() - 1;
    }
    link(out.list.accounts[*i], c);
    touched.insert(out.list.accounts[*i].id);
  }

  cleanUp(out.list, in.connections, touched);

  // One default value is enough to replace both, so address and name come from the same
  // connection.
  if (out.identity.email == settings::kPlaceholderAddress ||
      out.identity.displayName == kDefaultIdentityName) {
    out.identity = {first.email, connectionName(first)};
  }
  return out;
}

DisconnectOutput afterDisconnect(AccountList list, std::string_view connectionId,
                                 const Connection& removed,
                                 const std::vector<Connection>& remaining,
                                 std::string realProvider) {
  // An id match wins; the key search runs only when it found nothing. An empty connectionId skips
  // the first search.
  std::optional<std::size_t> i;
  for (std::size_t k = 0; k < list.accounts.size() && !i && !connectionId.empty(); ++k) {
    if (list.accounts[k].providerConnectionId == connectionId) i = k;
  }
  const std::string key = externalKey(removed);
  for (std::size_t k = 0; k < list.accounts.size() && !i; ++k) {
    if (list.accounts[k].externalAccountId == key) i = k;
  }
  if (i && list.accounts.size() > 1) {
    removeAccount(list, list.accounts[*i].id);
  } else if (i) {
    // The last account can't be removed, so it is turned back into an unlinked placeholder that
    // the next sync can take over. Its id and colour stay.
    Account& a = list.accounts[*i];
    a.connectionStatus = "disconnected";
    a.providerConnectionId.reset();
    a.externalAccountId.reset();
    a.providerType = "mock";
    a.email = settings::kPlaceholderAddress;
    a.displayName = kPlaceholderName;
  }

  // Only a pending provider follows the remaining connections: "gmail-pending" with just an
  // outlook connection left becomes "outlook-pending", with none left "mock". Other values pass
  // through.
  const bool pending = realProvider == "gmail-pending" || realProvider == "outlook-pending";
  auto left = [&](std::string_view provider) {
    return std::any_of(remaining.begin(), remaining.end(),
                       [&](const Connection& c) { return c.provider == provider; });
  };
  if (pending && remaining.empty()) {
    realProvider = "mock";
  } else if (realProvider == "gmail-pending" && !left("gmail") && left("outlook")) {
    realProvider = "outlook-pending";
  } else if (realProvider == "outlook-pending" && !left("outlook") && left("gmail")) {
    realProvider = "gmail-pending";
  }
  return {std::move(list), std::move(realProvider)};
}

std::string mailboxScope(const std::vector<Account>& accounts,
                         const std::optional<std::string>& stored) {
  std::vector<std::string> mailboxes;
  for (std::size_t i : mail::linkedMailboxes(accounts)) {
    if (accounts[i].linked()) mailboxes.push_back(*accounts[i].providerConnectionId);
  }
  // A single mailbox wins over whatever was stored; with two or more, a stored id counts only
  // while it still belongs to one of them.
  if (mailboxes.empty()) return "merged";
  if (mailboxes.size() == 1) return mailboxes.front();
  if (stored && std::find(mailboxes.begin(), mailboxes.end(), *stored) != mailboxes.end()) {
    return *stored;
  }
  return "merged";
}

// The key catches an account whose connection came back under a new id.
bool isLinked(const Account& a, const std::vector<Connection>& connections) {
  return std::any_of(connections.begin(), connections.end(), [&](const Connection& c) {
    return (hasId(c) && a.linked() && *a.providerConnectionId == *c.id) ||
           a.externalAccountId == externalKey(c);
  });
}

}  // namespace tarvel::accounts
