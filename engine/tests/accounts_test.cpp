/*
 * Tests the account and mail functions from the outside: arguments go in as JSON text through the
 * engine registry, and the parsed answer is compared with literal JSON. Small builders make
 * connections and linked accounts, and most tests run a table of cases, with SCOPED_TRACE or a
 * streamed value to name the one that failed. The clock and the random characters are passed in as
 * arguments, so generated ids can be written out in full. User-facing texts are compared word for
 * word, so a change of wording in the engine has to be made here too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::accounts {
namespace {

using nlohmann::json;

// Sends the arguments as text and parses the reply, so both directions pass through real JSON. A
// refused call does not throw here: it comes back as an object with error.code and error.message,
// which is why tests look for "error" before they read other fields.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// The account that stands in while no mailbox is linked. The load test holds it against the
// engine's accountsDefaults constant, so the two must change together.
const json kPlaceholder = {{"id", "acc-personal"},
                           {"email", "jij@example.com"},
                           {"displayName", "Persoonlijk"},
                           {"color", "#14b8a6"}};
// Carries the placeholder's address. The sync cases that start from it expect it to be replaced by
// the address and name of a linked account.
const json kNoIdentity = {{"email", "jij@example.com"}, {"displayName", "Jij"}};

// A null id or name leaves the key out altogether, which is not the same as an empty string: the
// label test passes "" to get a displayName that is present but blank.
json conn(const char* id, const char* provider, const char* email, const char* name = nullptr) {
  json c = {{"provider", provider}, {"email", email}};
  if (id != nullptr) c["id"] = id;
  if (name != nullptr) c["displayName"] = name;
  return c;
}

json linked(const char* id, const char* connectionId, const char* provider, const char* email,
            const char* name, const char* color) {
  return {{"id", id},
          {"email", email},
          {"displayName", name},
          {"color", color},
          {"providerConnectionId", connectionId},
          {"providerType", provider},
          {"connectionStatus", "connected"},
          {"externalAccountId", std::string(provider) + ":" + email}};
}

// The defaults fix what new ids look like: four characters of random go to each new account, so
// "k3j9x7q2" is enough for two, and the first becomes acc-1765790000000-k3j9.
json sync(const json& accounts, const std::string& active, const json& connections,
          const std::string& realProvider = "mock", const json& identity = kNoIdentity,
          const std::string& random = "k3j9x7q2") {
  return call("accounts.sync", {{"accounts", accounts},
                                {"activeAccountId", active},
                                {"connections", connections},
                                {"realProvider", realProvider},
                                {"identity", identity},
                                {"now", 1765790000000},
                                {"random", random}});
}

// One row of the sync table: the first fields after the name are the state before the call, the
// expected ones are what the answer must hold. Rows are filled by position, so a new field has to
// be added to each row in the same place.
struct SyncCase {
  const char* name;
  json accounts;
  std::string active;
  json connections;
  std::string realProvider;
  json identity;
  json expectedAccounts;
  std::string expectedActive;
  std::string expectedProvider;
  json expectedIdentity;
};

// Loading filters at two levels: a bad field is left out of an account that is otherwise kept,
// while an entry that is no usable account is left out whole and counted.
TEST(Accounts, LoadKeepsTheReadableAccounts) {
  const json gmail = linked("acc-1", "c1", "gmail", "anne@gmail.com", "Anne", "#22d3ee");
  json oddFields = gmail;
  // A connection id of the wrong type, a provider other than the accepted ones and an unknown key.
  // The account must survive without the three of them, which leaves the gmail account minus its
  // connection id and provider type.
  oddFields["providerConnectionId"] = 7;
  oddFields["providerType"] = "imap";
  oddFields["unknown"] = true;
  const json loaded =
      call("accounts.load", {{"state",
                              {{"accounts", json::array({gmail, oddFields, {{"id", ""}}, 3})},
                               {"activeAccountId", "acc-1"}}}});
  json expectedOdd = gmail;
  expectedOdd.erase("providerConnectionId");
  expectedOdd.erase("providerType");
  EXPECT_EQ(loaded["accounts"], json::array({gmail, expectedOdd}));
  EXPECT_EQ(loaded["activeAccountId"], "acc-1");
  // The two are the object with an empty id and the bare number 3; the account with odd fields
  // does not count as dropped.
  EXPECT_EQ(loaded["dropped"], 2);

  const json defaults = bridge::engineRegistry().constant("accountsDefaults");
  EXPECT_EQ(defaults["accounts"], json::array({kPlaceholder}));
  // Null, a plain string and a list without one readable account must all lead to the same
  // defaults.
  for (const json& state : {json(nullptr), json("x"), json{{"accounts", json::array({1})}}}) {
    json answer = call("accounts.load", {{"state", state}});
    // The defaults constant has no such count, so the answer can equal it only once the field is
    // gone.
    answer.erase("dropped");
    EXPECT_EQ(answer, defaults) << state.dump();
  }
}

TEST(Accounts, SyncFollowsTheConnections) {
  const json manual = {{"id", "acc-1-aaaa"},
                       {"email", " Anna@Voorbeeld.nl"},
                       {"displayName", "Anna (hand)"},
                       {"color", "#4ade80"}};
  std::vector<SyncCase> cases = {
      {"the first connection turns the placeholder into the Gmail account",
       json::array({kPlaceholder}),
       "acc-personal",
       json::array({conn("c1", "gmail", "anna@gmail.com", "Anna de Vries")}),
       "mock",
       kNoIdentity,
       json::array(
           {linked("acc-personal", "c1", "gmail", "anna@gmail.com", "Anna de Vries", "#14b8a6")}),
       "acc-personal",
       "gmail-pending",
       {{"email", "anna@gmail.com"}, {"displayName", "Anna de Vries"}}},
      {"one address at two providers gives two accounts, the second with the next free colour",
       json::array({kPlaceholder}),
       "acc-personal",
       json::array({conn("c1", "gmail", "a@x.nl"), conn("c2", "outlook", "a@x.nl")}),
       "mock",
       kNoIdentity,
       json::array({linked("acc-personal", "c1", "gmail", "a@x.nl", "a", "#14b8a6"),
                    linked("acc-1765790000000-k3j9", "c2", "outlook", "a@x.nl", "a", "#22d3ee")}),
       "acc-personal",
       "gmail-pending",
       {{"email", "a@x.nl"}, {"displayName", "a"}}},
      {"placeholder and a local account with the same address give way to the linked one",
       json::array({kPlaceholder, manual}),
       "acc-personal",
       json::array({conn("c1", "outlook", "anna@voorbeeld.nl", "Anna")}),
       "gmail",
       {{"email", "anna@werk.nl"}, {"displayName", "Anna W."}},
       json::array({linked("acc-1765790000000-k3j9", "c1", "outlook", "anna@voorbeeld.nl", "Anna",
                           "#22d3ee")}),
       "acc-1765790000000-k3j9",
       "gmail",
       {{"email", "anna@werk.nl"}, {"displayName", "Anna W."}}},
      {"an account whose connection is gone disappears and the linked one becomes active",
       json::array({linked("acc-1-aaaa", "c1", "gmail", "a@x.nl", "a", "#14b8a6"),
                    linked("acc-2-bbbb", "c2", "outlook", "b@y.nl", "b", "#22d3ee")}),
       "acc-1-aaaa",
       json::array({conn("c2", "outlook", "b@y.nl")}),
       "gmail-pending",
       kNoIdentity,
       json::array({linked("acc-2-bbbb", "c2", "outlook", "b@y.nl", "b", "#22d3ee")}),
       "acc-2-bbbb",
       "gmail-pending",
       {{"email", "b@y.nl"}, {"displayName", "b"}}},
      {"a connection without id keeps the account it matches by provider and address",
       json::array({linked("acc-1-aaaa", "c1", "gmail", "a@x.nl", "Oud", "#14b8a6")}),
       "acc-1-aaaa",
       json::array({conn(nullptr, "gmail", "a@x.nl", "Nieuw")}),
       "gmail",
       {{"email", "a@x.nl"}, {"displayName", "Anna"}},
       json::array({linked("acc-1-aaaa", "c1", "gmail", "a@x.nl", "Nieuw", "#14b8a6")}),
       "acc-1-aaaa",
       "gmail",
       {{"email", "a@x.nl"}, {"displayName", "Anna"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json out = sync(c.accounts, c.active, c.connections, c.realProvider, c.identity);
    // Has to be an ASSERT: out is const, and operator[] on a const json requires the key to exist,
    // so the reads below must not run on an error answer. It also ends the test, so later cases
    // are not tried.
    ASSERT_FALSE(out.contains("error")) << out;
    EXPECT_EQ(out["accounts"], c.expectedAccounts);
    EXPECT_EQ(out["activeAccountId"], c.expectedActive);
    EXPECT_EQ(out["realProvider"], c.expectedProvider);
    EXPECT_EQ(out["identity"], c.expectedIdentity);
    EXPECT_TRUE(out["changed"]);

    // A second run over its own result changes nothing and uses no new ids.
    const json again = sync(out["accounts"], out["activeAccountId"], c.connections,
                            out["realProvider"], out["identity"], "zzzzzzzz");
    // An account made afresh in the second run would have zzzz at the end of its id, so equal
    // lists show that the existing accounts were matched and kept.
    EXPECT_EQ(again["accounts"], out["accounts"]);
    EXPECT_EQ(again["activeAccountId"], out["activeAccountId"]);
    EXPECT_FALSE(again["changed"]);
  }
}

// The two halves guard against loss of data: a matched account keeps keys the engine has no use
// for, and a sync without connections leaves the placeholder and the provider setting as they are.
TEST(Accounts, SyncKeepsFieldsItDoesNotKnowAndLeavesAnEmptyListAlone) {
  json account = linked("acc-1-aaaa", "c1", "gmail", "a@x.nl", "a", "#14b8a6");
  account["signatureId"] = "sig-1";
  const json out = sync(json::array({account}), "acc-1-aaaa",
                        json::array({conn("c1", "gmail", "a@x.nl")}), "gmail");
  EXPECT_EQ(out["accounts"][0]["signatureId"], "sig-1");

  const json none = sync(json::array({kPlaceholder}), "acc-personal", json::array());
  EXPECT_EQ(none["accounts"], json::array({kPlaceholder}));
  EXPECT_EQ(none["realProvider"], "mock");
  EXPECT_FALSE(none["changed"]);
}

// Bad arguments must be refused with a message that points at the exact field, including the index
// of the connection.
TEST(Accounts, SyncNamesTheFieldItCannotUse) {
  struct Case {
    json connections;
    std::string random;
    std::string message;
  };
  // The first connection takes the placeholder; the other two need new ids.
  const json three = json::array({conn("c1", "gmail", "a@x.nl"), conn("c2", "gmail", "b@x.nl"),
                                  conn("c3", "gmail", "c@x.nl")});
  // Two new accounts need 2 * 4 = 8 characters, so "abcd" is too short, and "abcdEFGH" is long
  // enough but has capitals. In the last two cases the single connection would take the
  // placeholder, so random is not what fails there.
  std::vector<Case> cases = {
      {three, "abcd", "random must hold 4 base-36 characters for every new account"},
      {three, "abcdEFGH", "random must hold base-36 characters (0-9, a-z) only"},
      {json::array({conn("c1", "imap", "a@x.nl")}), "abcd",
       R"(connections[0].provider must be "gmail" or "outlook")"},
      {json::array({{{"id", "c1"}, {"provider", "gmail"}}}), "abcd",
       "connections[0].email is missing: expected a string"},
  };
  for (const auto& c : cases) {
    const json out = sync(json::array({kPlaceholder}), "acc-personal", c.connections, "mock",
                          kNoIdentity, c.random);
    ASSERT_TRUE(out.is_object() && out.contains("error")) << out;
    EXPECT_EQ(out["error"]["code"], "bad_arguments") << out;
    EXPECT_EQ(out["error"]["message"], c.message);
  }
}

// Follows one list through adding, removing and looking up the active account, including the
// fallbacks when an id is unknown or the list is empty.
TEST(Accounts, AddRemoveAndActive) {
  // Leaves out displayName, color and makeActive to test their defaults: the name comes from the
  // address, the colour is the first one the placeholder does not use, and the new account becomes
  // active.
  const json added = call("accounts.add", {{"accounts", json::array({kPlaceholder})},
                                           {"activeAccountId", "acc-personal"},
                                           {"email", "piet@werk.nl"},
                                           {"now", 1765790000000},
                                           {"random", "0a9z"}});
  const json piet = {{"id", "acc-1765790000000-0a9z"},
                     {"email", "piet@werk.nl"},
                     {"displayName", "piet"},
                     {"color", "#22d3ee"}};
  EXPECT_EQ(added["account"], piet);
  EXPECT_EQ(added["accounts"], json::array({kPlaceholder, piet}));
  EXPECT_EQ(added["activeAccountId"], piet["id"]);

  // The same call with the optional fields given: they must win over the defaults, and makeActive
  // false must leave the active id alone.
  const json quiet = call("accounts.add", {{"accounts", json::array({kPlaceholder})},
                                           {"activeAccountId", "acc-personal"},
                                           {"email", "x@y.nl"},
                                           {"displayName", "Werk"},
                                           {"color", "#f97316"},
                                           {"makeActive", false},
                                           {"now", 5},
                                           {"random", "abcd"}});
  EXPECT_EQ(quiet["activeAccountId"], "acc-personal");
  EXPECT_EQ(quiet["account"]["displayName"], "Werk");
  EXPECT_EQ(quiet["account"]["color"], "#f97316");

  auto remove = [](const json& accounts, const char* active, const char* id) {
    return call("accounts.remove",
                {{"accounts", accounts}, {"activeAccountId", active}, {"id", id}});
  };
  // The last account cannot be removed, so the list comes back unchanged.
  const json only = remove(json::array({kPlaceholder}), "acc-personal", "acc-personal");
  EXPECT_EQ(only["accounts"], json::array({kPlaceholder}));
  const json two = json::array({kPlaceholder, piet});
  // Removing the active account must also move the active id to an account that is still in the
  // list.
  const json removedActive =
      remove(two, piet["id"].get<std::string>().c_str(), piet["id"].get<std::string>().c_str());
  EXPECT_EQ(removedActive["accounts"], json::array({kPlaceholder}));
  EXPECT_EQ(removedActive["activeAccountId"], "acc-personal");
  EXPECT_EQ(remove(two, "acc-personal", "acc-unknown")["accounts"], two);

  EXPECT_EQ(call("accounts.active", {{"accounts", two}, {"activeAccountId", piet["id"]}}), piet);
  // An active id that matches nothing falls back to the first account; only an empty list gives
  // null.
  EXPECT_EQ(call("accounts.active", {{"accounts", two}, {"activeAccountId", "gone"}}),
            kPlaceholder);
  EXPECT_EQ(call("accounts.active", {{"accounts", json::array()}, {"activeAccountId", "x"}}),
            nullptr);

  // One character short. Adding makes a single account, so the message lacks the "for every new
  // account" that sync uses.
  const json bad = call("accounts.add", {{"accounts", json::array({kPlaceholder})},
                                         {"activeAccountId", "acc-personal"},
                                         {"email", "x@y.nl"},
                                         {"now", 5},
                                         {"random", "abc"}});
  EXPECT_EQ(bad["error"]["message"], "random must hold 4 base-36 characters");
}

// args differs in its keys from case to case, so it is kept as raw JSON; the loop adds the
// accounts, the active id and the provider from the other fields.
struct DisconnectCase {
  const char* name;
  json accounts;
  std::string active;
  json args;  // connectionId?, connection, remaining
  std::string realProvider;
  json expectedAccounts;
  std::string expectedActive;
  std::string expectedProvider;
};

TEST(Accounts, AfterDisconnect) {
  const json gmail = linked("acc-personal", "c1", "gmail", "a@x.nl", "Anna", "#f87171");
  const json outlook = linked("acc-2-bbbb", "c2", "outlook", "b@y.nl", "b", "#22d3ee");
  // When the last mailbox goes, its account turns back into the placeholder but keeps its colour.
  // The Gmail account is given #f87171 rather than the default #14b8a6 so that a colour that was
  // reset would show up here. The connection id and external id must be gone.
  json placeholderBack = {{"id", "acc-personal"},         {"email", "jij@example.com"},
                          {"displayName", "Persoonlijk"}, {"color", "#f87171"},
                          {"providerType", "mock"},       {"connectionStatus", "disconnected"}};
  // A pending provider follows what remains: Outlook left gives "outlook-pending", Gmail left
  // gives "gmail-pending" and nothing left gives "mock". A provider without the suffix, as in the
  // last case, is not touched. The active id moves only when the active account is the one
  // removed.
  std::vector<DisconnectCase> cases = {
      {"the only linked mailbox leaves the placeholder and the mock provider",
       json::array({gmail}),
       "acc-personal",
       {{"connectionId", "c1"},
        {"connection", {{"provider", "gmail"}, {"email", "a@x.nl"}}},
        {"remaining", json::array()}},
       "gmail-pending",
       json::array({placeholderBack}),
       "acc-personal",
       "mock"},
      {"the active account goes, the first one left is active, the provider follows Outlook",
       json::array({gmail, outlook}),
       "acc-personal",
       {{"connectionId", "c1"},
        {"connection", {{"provider", "gmail"}, {"email", "a@x.nl"}}},
        {"remaining", json::array({conn("c2", "outlook", "b@y.nl")})}},
       "gmail-pending",
       json::array({outlook}),
       "acc-2-bbbb",
       "outlook-pending"},
      {"without a connection id the account is found by provider and address",
       json::array({gmail, outlook}),
       "acc-personal",
       {{"connection", {{"provider", "outlook"}, {"email", "b@y.nl"}}},
        {"remaining", json::array({conn("c1", "gmail", "a@x.nl")})}},
       "outlook-pending",
       json::array({gmail}),
       "acc-personal",
       "gmail-pending"},
      {"a provider that is not pending stays",
       json::array({gmail, outlook}),
       "acc-personal",
       {{"connectionId", "c2"},
        {"connection", {{"provider", "outlook"}, {"email", "b@y.nl"}}},
        {"remaining", json::array({conn("c1", "gmail", "a@x.nl")})}},
       "gmail",
       json::array({gmail}),
       "acc-personal",
       "gmail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because the case is const and the shared arguments are still to be added.
    json args = c.args;
    args["accounts"] = c.accounts;
    args["activeAccountId"] = c.active;
    args["realProvider"] = c.realProvider;
    const json out = call("accounts.afterDisconnect", args);
    ASSERT_FALSE(out.contains("error")) << out;
    EXPECT_EQ(out["accounts"], c.expectedAccounts);
    EXPECT_EQ(out["activeAccountId"], c.expectedActive);
    EXPECT_EQ(out["realProvider"], c.expectedProvider);
  }
}

TEST(Accounts, ScopeLinkAndLabel) {
  const json a = linked("acc-1-aaaa", "c1", "gmail", "a@x.nl", "a", "#14b8a6");
  const json b = linked("acc-2-bbbb", "c2", "outlook", "b@y.nl", "b", "#22d3ee");
  struct ScopeCase {
    json accounts;
    json stored;
    const char* expected;
  };
  // With two linked accounts a stored connection id is kept if it belongs to one of them; an
  // unknown id or null gives "merged". With one linked account the answer is its connection id,
  // even if "merged" was stored, and with none it is "merged".
  std::vector<ScopeCase> scopes = {
      {json::array({kPlaceholder}), "c1", "merged"},
      {json::array({a, kPlaceholder}), "merged", "c1"},
      {json::array({a, b}), "c2", "c2"},
      {json::array({a, b}), "c9", "merged"},
      {json::array({a, b}), nullptr, "merged"},
  };
  for (const auto& s : scopes) {
    EXPECT_EQ(call("accounts.scope", {{"accounts", s.accounts}, {"stored", s.stored}}), s.expected)
        << s.accounts << s.stored;
  }

  // The Gmail connection has no id on purpose, so it can only be matched by provider and address.
  const json listed =
      json::array({conn("c2", "outlook", "b@y.nl"), conn(nullptr, "gmail", "a@x.nl")});
  EXPECT_TRUE(call("accounts.isLinked", {{"account", b}, {"connections", listed}}));
  json byKey = a;
  byKey["providerConnectionId"] = "c-old";
  EXPECT_TRUE(call("accounts.isLinked", {{"account", byKey}, {"connections", listed}}));
  EXPECT_FALSE(call("accounts.isLinked", {{"account", kPlaceholder}, {"connections", listed}}));

  EXPECT_EQ(
      call("accounts.connectionLabel", {{"connection", conn("c1", "gmail", "a@x.nl", "Anna")}}),
      "Anna (gmail)");
  // A displayName that is present but empty counts as missing, so the label falls back to the
  // address.
  EXPECT_EQ(call("accounts.connectionLabel", {{"connection", conn("c1", "outlook", "b@y.nl", "")}}),
            "b@y.nl (outlook)");
}

// needsFolderCounts true means there is no final text yet: the text is empty and the same question
// has to be asked again with folderCounts, or with folderCountsFailed if fetching them did not
// work.
struct ResultCase {
  const char* name;
  json args;
  std::string text;
  bool needsFolderCounts;
};

TEST(Accounts, ManualSyncTexts) {
  const json nothing = {
      {"threadsUpserted", 0}, {"mailsUpserted", 0}, {"connectionErrors", json::array()}};
  const json counts = {
      {"connections", json::array({{{"email", "b@y.nl"},
                                    {"folders", {{"inbox", 3}, {"inbox_nested", 4}, {"sent", 9}}},
                                    {"threadCount", 12},
                                    {"mailCount", 30}},
                                   {{"email", "c@y.nl"},
                                    {"folders", json::object()},
                                    {"threadCount", 0},
                                    {"mailCount", 1}}})},
      {"totals", {{"threadCount", 12}, {"mailCount", 31}}}};
  // Error messages are joined with "; " behind the counts. A count of 2.5 or "7" is read as 0, and
  // connectionErrors may be absent. Only an Outlook run that fetched nothing and reported no
  // errors goes on to the folder counts; there the totals are used when the list of connections is
  // empty.
  std::vector<ResultCase> cases = {
      {"counts with errors",
       {{"provider", "gmail"},
        {"response",
         {{"threadsUpserted", 4},
          {"mailsUpserted", 9},
          {"connectionErrors",
           json::array({{{"message", "token verlopen"}}, {{"message", "quota"}}})}}}},
       "gmail sync klaar: 4 threads, 9 mails — let op: token verlopen; quota",
       false},
      {"counts that are not whole numbers count as 0",
       {{"provider", "gmail"}, {"response", {{"threadsUpserted", 2.5}, {"mailsUpserted", "7"}}}},
       "gmail sync klaar: 0 threads, 0 mails",
       false},
      {"nothing with errors",
       {{"provider", "outlook"},
        {"response",
         {{"threadsUpserted", 0},
          {"mailsUpserted", 0},
          {"connectionErrors", json::array({{{"message", "geen toegang"}}})}}}},
       "outlook sync: niets opgehaald. geen toegang",
       false},
      {"nothing from Outlook asks for the folder counts",
       {{"provider", "outlook"}, {"response", nothing}},
       "",
       true},
      {"the folder counts per connection",
       {{"provider", "outlook"}, {"response", nothing}, {"folderCounts", counts}},
       "Outlook debug: b@y.nl: inbox=7, total=12t/30m | c@y.nl: inbox=0, total=0t/1m",
       false},
      {"the totals when no connection is listed",
       {{"provider", "outlook"},
        {"response", nothing},
        {"folderCounts",
         {{"connections", json::array()}, {"totals", {{"threadCount", 5}, {"mailCount", 8}}}}}},
       "Outlook debug: totaal 5 threads, 8 mails",
       false},
      {"the folder counts failed",
       {{"provider", "outlook"}, {"response", nothing}, {"folderCountsFailed", true}},
       "Outlook sync: 0 berichten. Is de mailbox leeg, of kijk in Tarvel onder Archief. Ontbreekt "
       "er API-rechten, koppel Outlook opnieuw onder Integraties.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json out = call("accounts.syncResult", c.args);
    ASSERT_FALSE(out.contains("error")) << out;
    EXPECT_EQ(out["text"], c.text);
    EXPECT_EQ(out["needsFolderCounts"], c.needsFolderCounts);
    // 0 goes with the answer that has no text to show yet; finished texts get 5200.
    EXPECT_EQ(out["durationMs"], c.needsFolderCounts ? 0 : 5200);
  }

  struct FailureCase {
    const char* provider;
    const char* message;
    std::string text;
    int durationMs;
  };
  const std::string slow =
      " duurt langer dan verwacht. Hij kan op de server nog doorlopen; probeer over 1-2 minuten "
      "opnieuw.";
  // The words for an abort or a timeout are found in any letter case and replace the whole message
  // with the slow text, which also stays longer: 7000 against 5000. Other messages are trimmed and
  // shown as they are, the throttle marker is turned into a sentence with its number of seconds,
  // and a blank message falls back to a text naming the provider.
  std::vector<FailureCase> failures = {
      {"gmail", "The operation was ABORTED.", "Sync gmail" + slow, 7000},
      {"outlook", "signal timed out: Timeout", "Sync outlook" + slow, 7000},
      {"outlook", "  HTTP 502 ", "HTTP 502", 5000},
      {"outlook", "OUTLOOK_THROTTLED:12:busy",
       "Outlook is even druk — probeer het over 12s opnieuw.", 5000},
      {"gmail", "   ", "Sync gmail mislukt", 5000},
  };
  for (const auto& f : failures) {
    const json out =
        call("accounts.syncFailure", {{"provider", f.provider}, {"message", f.message}});
    EXPECT_EQ(out["text"], f.text) << f.message;
    EXPECT_EQ(out["durationMs"], f.durationMs) << f.message;
  }
  EXPECT_EQ(call("accounts.syncResult",
                 {{"provider", "imap"}, {"response", nothing}})["error"]["message"],
            R"(provider must be "gmail" or "outlook")");
}

// These rows fix the exact edges of the throttle match, since a null answer means the text is not
// about throttling.
TEST(Mail, ThrottleAndErrorTexts) {
  const std::string soon = "Outlook is even druk — probeer het zo meteen opnieuw.";
  struct Case {
    const char* text;
    json expected;
  };
  // The marker needs digits and a second colon, so ":30" at the end of the text and an empty
  // number both give null. "failed(429)" matches only without a space. Otherwise 429 must be a
  // whole number with "throttled" after it on the same line: 4290, a newline in between and the
  // reversed order all give null, while the case of "throttled" does not matter.
  std::vector<Case> cases = {
      {"OUTLOOK_THROTTLED:30:Too many requests",
       "Outlook is even druk — probeer het over 30s opnieuw."},
      {"OUTLOOK_THROTTLED::x", nullptr},
      {"OUTLOOK_THROTTLED:30", nullptr},
      {"Graph error ApplicationThrottled", soon},
      {"Application is over its Request limit.", soon},
      {"Request failed(429)", soon},
      {"Request failed (429)", nullptr},
      {"HTTP 429: request throttled", soon},
      {"HTTP 429: request THROTTLED", soon},
      {"HTTP 4290 throttled", nullptr},
      {"HTTP 429\nthrottled", nullptr},
      {"HTTP 429\xE2\x80\xA8throttled", nullptr},
      {"throttled 429", nullptr},
      {"HTTP 500", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("mail.throttleMessage", {{"text", c.text}}), c.expected) << c.text;
  }
  // The marker must be recognised after trimming. The fallback "F" may not appear here or in the
  // next check; it is for messages that are blank, as in the last one.
  EXPECT_EQ(call("mail.errorText", {{"message", "  OUTLOOK_THROTTLED:5:x  "}, {"fallback", "F"}}),
            "Outlook is even druk — probeer het over 5s opnieuw.");
  EXPECT_EQ(call("mail.errorText", {{"message", "\t Niet gevonden\n"}, {"fallback", "F"}}),
            "Niet gevonden");
  EXPECT_EQ(call("mail.errorText", {{"message", " "}, {"fallback", "Archiveren mislukt"}}),
            "Archiveren mislukt");
}

TEST(Accounts, NewAccountsTakeTheFirstColourNotInUse) {
  json first = kPlaceholder;
  // Spaces and capitals must not hide that this colour is taken; compared literally, #14b8a6 would
  // seem free and be handed out twice.
  first["color"] = " #14B8A6 ";
  json second = linked("acc-2", "c-2", "gmail", "b@example.com", "B", "#4ade80");
  // Braces around two objects make a JSON array, not a key and a value, so push_back can extend it
  // below.
  json state = {{"accounts", {first, second}}, {"activeAccountId", "acc-personal"}};
  EXPECT_EQ(call("accounts.freeColor", state), "#22d3ee");
  // With the two already present this puts seven colours in use. None is left after that, and the
  // choice starts again at #14b8a6 instead of failing.
  for (const char* color : {"#22d3ee", "#f87171", "#facc15", "#a78bfa", "#f97316"}) {
    json more = second;
    more["color"] = color;
    state["accounts"].push_back(more);
  }
  EXPECT_EQ(call("accounts.freeColor", state), "#14b8a6");
}

}  // namespace
}  // namespace tarvel::accounts
