/*
 * Exercises the mail service through the engine's registry: a call name and JSON arguments go in
 * as text, and the parsed answer is compared with an expected value. The tests therefore pin
 * argument names and answer shapes as a caller across the bridge meets them. What a running client
 * would hold, such as the clock, the connection list or the active account, is passed in as
 * arguments, so nothing here has to wait for real time. The stream's realign plan is different: it
 * is read as a registry constant.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"

namespace tarvel::mail {
namespace {

using nlohmann::json;

// A refused call, such as one without its threadId, comes back as ordinary JSON with an error
// member, so it shows up as a mismatch in the caller's comparison. Text that is not valid JSON
// makes the parse throw instead.
json call(const char* name, const json& args) {
  return json::parse(bridge::engineRegistry().call(name, args.dump()));
}

// Members of extra replace defaults of the same name as well as adding new ones, because update
// overwrites. Without extra the account carries no provider link, which the demo and mock cases
// rely on.
json account(const std::string& id, json extra = json::object()) {
  json a = {{"id", id}, {"email", id + "@example.nl"}, {"displayName", id}, {"color", "#fff"}};
  a.update(extra);
  return a;
}

// The status is looked at first: a 404 gives the fixed text whatever the body says. Otherwise the
// message is the error member if that is a string, then the raw body, then a text built from the
// status. A body of blanks counts as empty, so 500 with two spaces and a newline gives "API fout
// (500)".
TEST(MailService, FailedAnswers) {
  struct Row {
    int status;
    const char* body;
    const char* code;
    const char* message;
  };
  const std::vector<Row> rows = {
      {404, R"({"error":"Thread weg"})", "NOT_FOUND", "Niet gevonden"},
      {404, "", "NOT_FOUND", "Niet gevonden"},
      {500, R"({"error":"Sync mislukt"})", "API_ERROR", "Sync mislukt"},
      {502, "Bad gateway", "API_ERROR", "Bad gateway"},
      {400, R"({"error":{"detail":1}})", "API_ERROR", R"({"error":{"detail":1}})"},
      {503, "", "API_ERROR", "API fout (503)"},
      {500, "  \n", "API_ERROR", "API fout (500)"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("mail.serviceError", {{"status", r.status}, {"body", r.body}}),
              json({{"code", r.code}, {"message", r.message}}))
        << r.status << " " << r.body;
  }
}

TEST(MailService, Addresses) {
  struct Row {
    json args;
    // Null means there is nothing to send, which is a normal answer and not an error.
    json request;
  };
  // Where both are given, connectionId wins over conn: the outlook row passes c1 and c2 and asks
  // for c2. The subfolder id is dropped for the gmail inbox and sent for inbox_nested. Ids are
  // percent-encoded, so the slash in a/1 becomes %2F and cannot split the path. Search text is
  // trimmed before it is measured: " a " leaves one character and gives no deep search, while "ab"
  // does, provided a connection is named.
  const std::vector<Row> rows = {
      {{{"call", "threads"},
        {"kind", "gmail"},
        {"folder", "inbox"},
        {"conn", "c 1"},
        {"outlookSubfolderId", "sub"},
        {"before", "2026-12-15T10:00:00.000Z"}},
       {{"method", "GET"},
        {"path",
         "/mail/"
         "threads?provider=gmail&folder=inbox&limit=100&connectionId=c%201&before=2026-12-15T10%"
         "3A00%3A00.000Z"}}},
      {{{"call", "threads"},
        {"kind", "outlook"},
        {"folder", "inbox_nested"},
        {"conn", "c1"},
        {"connectionId", "c2"},
        {"outlookSubfolderId", "A/B="},
        {"limit", 50}},
       {{"method", "GET"},
        {"path",
         "/mail/"
         "threads?provider=outlook&folder=inbox_nested&limit=50&connectionId=c2&outlookSubfolderId="
         "A%2FB%3D"}}},
      {{{"call", "thread"}, {"threadId", "gmail:c1:a/b?c#d"}},
       {{"method", "GET"}, {"path", "/mail/threads/gmail%3Ac1%3Aa%2Fb%3Fc%23d"}}},
      {{{"call", "sync"}, {"kind", "gmail"}}, {{"method", "POST"}, {"path", "/mail/sync/gmail"}}},
      {{{"call", "folders"}, {"kind", "outlook"}, {"conn", "c1"}},
       {{"method", "GET"}, {"path", "/mail/folders?provider=outlook&connectionId=c1"}}},
      {{{"call", "archive"}, {"threadId", "t 1"}},
       {{"method", "POST"}, {"path", "/mail/threads/t%201/archive"}}},
      {{{"call", "spam-newsletter"}, {"threadId", "t1"}},
       {{"method", "POST"}, {"path", "/mail/threads/t1/spam-newsletter"}}},
      {{{"call", "read"}, {"messageId", "m1"}, {"isRead", false}},
       {{"method", "POST"}, {"path", "/mail/messages/m1/read"}, {"body", {{"isRead", false}}}}},
      {{{"call", "labels"}, {"messageId", "m1"}, {"removeLabel", "klanten/acme"}},
       {{"method", "POST"},
        {"path", "/mail/messages/m1/labels"},
        {"body", {{"add", json::array()}, {"remove", {"klanten/acme"}}}}}},
      {{{"call", "search"}, {"q", "  offerte  "}, {"limit", 20}, {"conn", "c1"}},
       {{"method", "GET"}, {"path", "/mail/threads/search?q=offerte&limit=20&connectionId=c1"}}},
      {{{"call", "search"}, {"q", "   "}}, nullptr},
      {{{"call", "deepSearch"}, {"q", " a "}, {"connectionId", "c1"}}, nullptr},
      {{{"call", "deepSearch"}, {"q", "ab"}}, nullptr},
      {{{"call", "deepSearch"}, {"q", "ab"}, {"connectionId", "c1"}},
       {{"method", "POST"},
        {"path", "/mail/threads/search/deep"},
        {"body", {{"q", "ab"}, {"connectionId", "c1"}, {"limit", 50}}}}},
      {{{"call", "backfill"}, {"conn", "c1"}},
       {{"method", "POST"},
        {"path", "/mail/attachments/backfill-text"},
        {"body", {{"limit", 200}, {"connectionId", "c1"}}}}},
      {{{"call", "attachmentFile"}, {"messageId", "m1"}, {"attachmentId", "a/1"}, {"inline", true}},
       {{"method", "GET"}, {"path", "/mail/messages/m1/attachments/a%2F1/file?inline=1"}}},
      {{{"call", "events"}, {"accessToken", "t+k"}},
       {{"method", "GET"}, {"path", "/mail/events?access_token=t%2Bk"}}},
      // Replying to another mailbox of the same kind goes out through that mailbox.
      {{{"call", "send"},
        {"kind", "gmail"},
        {"conn", "active"},
        {"sourceMailId", "gmail:other:m9"}},
       {{"method", "POST"}, {"path", "/mail/send?provider=gmail&connectionId=other"}}},
      {{{"call", "send"},
        {"kind", "gmail"},
        {"conn", "active"},
        {"sourceMailId", "outlook:other:m9"}},
       {{"method", "POST"}, {"path", "/mail/send?provider=gmail&connectionId=active"}}},
      {{{"call", "send"}, {"kind", "gmail"}, {"sourceMailId", "m-001"}},
       {{"method", "POST"}, {"path", "/mail/send?provider=gmail"}}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("mail.request", r.args), r.request) << r.args.dump();
  }
  // A missing argument answers with an error that names both the argument and the call, unlike the
  // null for an empty search.
  EXPECT_EQ(call("mail.request", {{"call", "thread"}})["error"]["message"],
            "threadId is missing: the call thread needs it");
  // The same source rule as in the send rows, asked for on its own: the source mail is of kind
  // outlook, so its connection c2 beats the active c1. The active one is passed here as
  // activeConnectionId, not conn.
  EXPECT_EQ(
      call("mail.sendConnection",
           {{"kind", "outlook"}, {"sourceMailId", "outlook:c2:x"}, {"activeConnectionId", "c1"}}),
      "c2");
}

TEST(MailService, Paging) {
  // A full page of 100, the limit the thread list uses by default, may have more behind it, so the
  // last activity time becomes the next cursor. With 99 the list has ended and the answer is null.
  EXPECT_EQ(call("mail.nextPage", {{"count", 100}, {"lastActiveAt", "2026-12-01T10:00:00.000Z"}}),
            "2026-12-01T10:00:00.000Z");
  EXPECT_EQ(call("mail.nextPage", {{"count", 99}, {"lastActiveAt", "2026-12-01T10:00:00.000Z"}}),
            nullptr);

  // The copy member marks which page a record came from, so the test can tell which duplicate
  // survived.
  auto t = [](const char* id, const char* at, const char* copy) {
    return json{{"id", id}, {"lastActiveAt", at}, {"copy", copy}};
  };
  // Thread x is on both pages. Its second time, 10:00 at +01:00, is 09:00 UTC on 2 December: newer
  // than its copy on the first page, yet an hour older than z.
  const json pages = {
      {t("x", "2026-12-01T10:00:00Z", "a"), t("y", "2026-12-03T10:00:00.000Z", "a")},
      {t("x", "2026-12-02T10:00:00+01:00", "b"), t("z", "2026-12-02T10:00:00.000Z", "b")}};
  json merged = call("mail.mergePages", {{"pages", pages}});
  std::vector<std::string> order;
  for (const auto& m : merged) order.push_back(std::string(m["id"]) + std::string(m["copy"]));
  // Newest first, with x listed once and taken from page b.
  EXPECT_EQ(order, (std::vector<std::string>{"ya", "zb", "xb"}));
  EXPECT_EQ(call("mail.mergePages", {{"pages", pages}, {"limit", 1}}).size(), 1u);

  // One answer per message, in order. The first refers to an inline image but its attachment has
  // no contentId, so it must be fetched again; the second has the matching id. The third lists no
  // attachments although the thread is said to have some. The fourth has its attachment and no
  // inline reference. The scheme matches in either case, CID or cid.
  json refetch =
      call("mail.refetchNeeded",
           {{"hasAttachments", true},
            {"messages",
             {{{"bodyHtml", "<img src=\"CID:logo\">"}, {"attachments", {{{"id", "a"}}}}},
              {{"bodyHtml", "<img src=\"cid:logo\">"}, {"attachments", {{{"contentId", "logo"}}}}},
              {{"bodyHtml", "<p>geen bijlage</p>"}},
              {{"bodyHtml", "<p>met bijlage</p>"}, {"attachments", {{{"id", "a"}}}}}}}});
  EXPECT_EQ(refetch, json({true, false, true, false}));
}

TEST(MailService, StreamTiming) {
  std::vector<std::int64_t> delays;
  for (int attempt = 0; attempt < 7; ++attempt) {
    delays.push_back(call("mail.reconnectDelay", {{"attempt", attempt}}));
  }
  // The wait starts at 2000 ms and doubles per attempt up to a ceiling of 30000; attempt 4 would
  // otherwise give 32000.
  EXPECT_EQ(delays, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));

  struct Row {
    std::int64_t silence;
    bool pings, pending, open;
    const char* action;
    int seconds;
  };
  // The limit is inclusive: 40000 ms of silence forces a reconnect and 39999 does not. Seconds are
  // reported just with a forced reconnect, and 41500 ms is given as 42. A closed stream asks for a
  // plain reconnect even with no silence at all.
  const std::vector<Row> rows = {
      {39'999, true, false, true, "none", 0},
      {40'000, true, false, true, "forceReconnect", 40},
      {41'500, true, false, true, "forceReconnect", 42},
      {600'000, false, false, true, "none", 0},  // a server that never pinged is not judged
      {600'000, true, true, true, "none", 0},    // a reconnect is already on its way
      {0, true, false, false, "reconnect", 0},
  };
  for (const auto& r : rows) {
    json out = call("mail.watchdog", {{"now", 1'000'000 + r.silence},
                                      {"lastEventMs", 1'000'000},
                                      {"serverSendsPings", r.pings},
                                      {"reconnectPending", r.pending},
                                      {"streamOpen", r.open}});
    EXPECT_EQ(out, json({{"action", r.action}, {"silentSeconds", r.seconds}})) << r.silence;
  }
  const json& plan = bridge::engineRegistry().constant("mailStream")["realign"];
  // Array order counts in this comparison, so the steps must stay in this sequence: connections
  // are reloaded in the third step alone, and the alignment is given up in the last.
  EXPECT_EQ(plan, json::parse(R"([
    {"waitMs":0,"reloadConnections":false,"forgetAlignment":false},
    {"waitMs":450,"reloadConnections":false,"forgetAlignment":false},
    {"waitMs":1200,"reloadConnections":true,"forgetAlignment":false},
    {"waitMs":2400,"reloadConnections":false,"forgetAlignment":true}])"));
}

TEST(MailService, ProviderAndCredentials) {
  struct Row {
    const char* realProvider;
    json accounts;
    bool authenticated;
    const char* provider;
  };
  // A plain account stays on demo, also while imap is pending. A pending gmail setup, an outlook
  // providerType or an external id starting with gmail: is each enough for the backend without
  // being authenticated.
  const std::vector<Row> rows = {
      {"", {account("a")}, false, "demo"},
      {"gmail-pending", {account("a")}, false, "backend"},
      {"imap-pending", {account("a")}, false, "demo"},
      {"", {account("a", {{"providerType", "outlook"}})}, false, "backend"},
      {"", {account("a", {{"externalAccountId", "gmail:x@y"}})}, false, "backend"},
      {"", {account("a", {{"externalAccountId", "imap:x@y"}})}, true, "backend"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(call("mail.provider", {{"realProvider", r.realProvider},
                                     {"accounts", r.accounts},
                                     {"authenticated", r.authenticated}}),
              r.provider)
        << r.accounts.dump();
  }

  const json connections = {{{"id", "c-out"}, {"provider", "outlook"}, {"email", "o@x.nl"}}};
  // The active account is placed second, so a lookup that took the first account instead of
  // matching activeAccountId would fail.
  auto credentials = [&](const json& active, const char* realProvider) {
    return call("mail.credentials", {{"accounts", {account("other"), active}},
                                     {"activeAccountId", active["id"]},
                                     {"connections", connections},
                                     {"realProvider", realProvider}});
  };
  // Connection c-g is not in the connection list, so the kind has to come from the account's own
  // providerType. The session key is the kind, a colon and the connection id.
  json own =
      credentials(account("a", {{"providerType", "gmail"}, {"providerConnectionId", "c-g"}}), "");
  EXPECT_EQ(own, json({{"kind", "gmail"},
                       {"accountId", "a"},
                       {"sessionKey", "gmail:c-g"},
                       {"error", nullptr}}));
  // With no providerType, the kind is found through the listed connection with the same id.
  EXPECT_EQ(credentials(account("a", {{"providerConnectionId", "c-out"}}), "")["kind"], "outlook");
  // The external id alone settles the kind here. The session key ends at the colon because the
  // account has no connection id, even though a listed connection has the same email address.
  EXPECT_EQ(credentials(account("a", {{"externalAccountId", "outlook:o@x.nl"}}), "")["sessionKey"],
            "outlook:");
  // An unlinked account with imap pending falls back to acc-default instead of its own id, and
  // carries the error that asks for a setup. With no pending provider the same account gives mock.
  json pending = credentials(account("a"), "imap-pending");
  EXPECT_EQ(pending["kind"], "imap");
  EXPECT_EQ(pending["accountId"], "acc-default");
  EXPECT_EQ(pending["error"]["message"], "Stel Gmail of Outlook in onder Integraties.");
  EXPECT_EQ(credentials(account("a"), "")["kind"], "mock");
}

}  // namespace
}  // namespace tarvel::mail
