// The operators' routes as an attacker meets them: who becomes an operator, what every other
// caller gets (and that nothing changes for them), deleting an account with everything it owns,
// the last operator's seat, and the usage log behind the AI costs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "admin.hpp"
#include "admin_ai_usage.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

// Refusals are compared with this whole body, so an extra field or another text that hints at an
// existing route fails the test.
const json kNotFound = {{"error", "Niet gevonden"}, {"code", "NOT_FOUND"}};

// Runs `fn` on each row of `sql` against the service's data file.
void eachRow(TestService& svc, const std::string& sql,
             const std::function<void(sqlite3_stmt*)>& fn) {
  sqlite3* db = nullptr;
  // A read-only connection of its own, so looking cannot alter what a test measures. A failed
  // ASSERT leaves just this helper; the calling test goes on with whatever `fn` has collected.
  ASSERT_EQ(sqlite3_open_v2((svc.dataDir() / "tarvel.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY,
                            nullptr),
            SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  while (sqlite3_step(stmt) == SQLITE_ROW) fn(stmt);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// SQL NULL becomes the word NULL, since building a string from a null pointer is undefined. It
// also keeps NULL apart from an empty text in a snapshot.
std::string column(sqlite3_stmt* stmt, int i) {
  auto text = sqlite3_column_text(stmt, i);
  return text ? reinterpret_cast<const char*>(text) : "NULL";
}

// Asks the schema which tables have the column, so a table added later joins the deletion checks
// without a change here.
std::vector<std::string> tablesWith(TestService& svc, const std::string& columnName) {
  std::vector<std::string> out;
  eachRow(svc,
          "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' "
          "AND p.name = '" + columnName + "'",
          [&](sqlite3_stmt* s) { out.push_back(column(s, 0)); });
  return out;
}

// Every row of every table, as text: equal snapshots mean nothing changed.
std::string snapshot(TestService& svc) {
  std::vector<std::string> tables;
  eachRow(svc, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
          [&](sqlite3_stmt* s) { tables.push_back(column(s, 0)); });
  std::ostringstream out;
  for (const auto& table : tables) {
    out << "## " << table << "\n";
    // Sorted by the first column, because SQL promises no row order without ORDER BY and two
    // snapshots are compared as text.
    eachRow(svc, "SELECT * FROM \"" + table + "\" ORDER BY 1", [&](sqlite3_stmt* s) {
      for (int i = 0; i < sqlite3_column_count(s); ++i) out << column(s, i) << "|";
      out << "\n";
    });
  }
  return out.str();
}

long count(TestService& svc, const std::string& sql) {
  // Stays -1 when the query fails or yields no row, so a broken query cannot pass for an expected
  // count of 0.
  long n = -1;
  eachRow(svc, sql, [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
  return n;
}

// The id travels as a JSON string; get<std::string> throws if it ever becomes a number. Tests
// paste it straight into paths and SQL.
std::string idOf(TestService& svc, const std::string& token) {
  return svc.get("/api/users/me", bearer(token)).parsed()["user"]["id"].get<std::string>();
}

Headers jsonBearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
}

// Returns the raw answer and asserts nothing, because the tests use it for refused calls as well
// as granted ones.
HttpResult setAdmin(TestService& svc, const std::string& token, const std::string& id, bool on) {
  return svc.send("PATCH", "/api/admin/users/" + id, json{{"isAdmin", on}}.dump(),
                  jsonBearer(token));
}

HttpResult remove(TestService& svc, const std::string& token, const std::string& id) {
  return svc.send("DELETE", "/api/admin/users/" + id, "", bearer(token));
}

// Judges the right by its effect, a guarded route answering 200, so it also shows whether a change
// of rights already holds for an existing session.
bool isOperator(TestService& svc, const std::string& token) {
  return svc.get("/api/admin/users", bearer(token)).status == 200;
}

// `kind` comes back as the feature name in the usage log, and `content` is the mail text that must
// stay out of it. The model name decides the price.
HttpResult askModel(TestService& svc, const std::string& token, const std::string& kind,
                    const std::string& content) {
  json body = {{"model", "gpt-4o-mini"},
               {"kind", kind},
               {"max_tokens", 320},
               {"system", "You summarize email threads."},
               {"messages", {{{"role", "user"}, {"content", content}}}}};
  return svc.post("/api/ai/messages", body, jsonBearer(token));
}

// Registration order matters: the first account gets the right by being first, the third by
// matching operatorEmail despite its capitals. The second is neither, and sends the flag in two
// spellings to show that the body is not consulted.
TEST(AdminRights, TheFirstAccountAndTheNamedAddressAreOperatorsNobodyElse) {
  TestService svc([](Config& c) { c.operatorEmail = "baas@example.nl"; });
  std::string first = svc.registerUser("eerste@example.nl");
  // Asking for the right at registration, in any spelling, gives nothing.
  auto forged = svc.post("/api/users/register", {{"email", "tweede@example.nl"},
                                                 {"password", "geheim-123"},
                                                 {"isAdmin", true},
                                                 {"is_admin", 1}});
  ASSERT_EQ(forged.status, 201);
  std::string second = forged.parsed()["token"].get<std::string>();
  std::string named = svc.registerUser("BAAS@example.nl");

  EXPECT_TRUE(isOperator(svc, first));
  EXPECT_FALSE(isOperator(svc, second));
  EXPECT_TRUE(isOperator(svc, named));
  EXPECT_FALSE(forged.parsed()["user"].contains("isAdmin"));
}

// Works on the store and database directly, without a running service, because nameOperator is a
// step of starting up that acts on accounts already present.
TEST(AdminRights, AStartOptionNamesAnExistingAccountAndIsAudited) {
  TempDir dir;
  Database db(dir.path() / "tarvel.sqlite3");
  ManualClock clock(1767225600000);  // 2026-01-01
  UserStore users(db, PasswordCost::Fast, clock);
  // Takes the first account's automatic right, so that the second one starts without it and the
  // grant below is a real change.
  users.create("eerste@example.nl", std::nullopt, std::nullopt);
  auto later = users.create("later@example.nl", std::nullopt, std::nullopt);
  // Reads the column itself, since User carries no operator flag.
  auto adminOf = [&](std::int64_t id) {
    return db.read([&](Database& d) {
      auto q = d.prepare("SELECT is_admin FROM users WHERE id = ?", id);
      q.step();
      return q.integer(0) == 1;
    });
  };
  ASSERT_FALSE(adminOf(later->id));

  // The spelling differs from the stored address, so this passes only if the lookup folds case.
  // The audit row below still shows the stored spelling.
  admin::nameOperator(db, clock, "Later@Example.nl");
  EXPECT_TRUE(adminOf(later->id));
  auto audited = db.read([](Database& d) {
    // `actor_id IS NULL` yields 1 here: the grant came from the start option, so no account is
    // recorded as having made it.
    auto q = d.prepare("SELECT actor_id IS NULL, action, target_email, detail FROM admin_audit");
    EXPECT_TRUE(q.step());
    return std::vector<std::string>{std::to_string(q.integer(0)), q.text(1), q.text(2), q.text(3)};
  });
  EXPECT_EQ(audited, (std::vector<std::string>{"1", "grant", "later@example.nl", "start option"}));

  // Named no more at the next start: a later registration of that address is a normal user.
  admin::nameOperator(db, clock, "");
  auto other = users.create("nog-een@example.nl", std::nullopt, std::nullopt);
  EXPECT_FALSE(adminOf(other->id));
}

// Sets up the accounts, takes a snapshot, sends each route as each refused caller and compares.
// The same routes then run as the operator, which proves that the refusals were about the caller
// and not about a malformed request.
TEST(AdminRoutes, EveryCallerButAnOperatorIsRefusedAndNothingChanges) {
  TestService svc;
  std::string op = svc.registerUser("op@example.nl");
  std::string user = svc.registerUser("user@example.nl");
  std::string victim = svc.registerUser("victim@example.nl");
  svc.connectMailbox(victim, "gmail", 0);
  std::string gone = svc.registerUser("gone@example.nl");
  std::string userId = idOf(svc, user), victimId = idOf(svc, victim);
  // Leaves a token whose account no longer exists, for the deleted user's case below. It works
  // because `op` registered first and so is an operator.
  ASSERT_EQ(remove(svc, op, idOf(svc, gone)).status, 200);

  // A null body stands for a request without one and is sent as an empty string.
  struct Route {
    std::string method, path;
    json body;
  };
  // The order counts for the operator's run at the end: the victim must be patched before the
  // DELETE removes it, or the PATCH would find no account.
  const std::vector<Route> routes = {
      {"GET", "/api/admin/users?q=victim", nullptr},
      {"GET", "/api/admin/ai-costs/summary?days=7", nullptr},
      {"GET", "/api/admin/ai-costs/recent?limit=10", nullptr},
      {"PATCH", "/api/admin/users/" + victimId, {{"isAdmin", true}}},
      // A normal user granting itself the right: a forged flag on its own id.
      {"PATCH", "/api/admin/users/" + userId, {{"isAdmin", true}}},
      {"DELETE", "/api/admin/users/" + victimId, nullptr},
  };
  // From here on `json` means this header list and hides the type of that name, so Route, which
  // needs the type, has to be declared above it.
  const Headers json = {{"Content-Type", "application/json"}};
  auto with = [&](Headers h) {
    h.insert(h.end(), json.begin(), json.end());
    return h;
  };
  const std::string foreign = "http://evil.example";
  // Reads and changes have separate expectations because a foreign origin is treated differently
  // for the two.
  struct Caller {
    std::string name;
    Headers headers;
    int readStatus, changeStatus;
  };
  // A signed-in normal user gets 404, which hides the routes, while a caller without a valid
  // session gets 401. From a foreign origin the cookie does not count as a session for reads
  // (401), but an explicit bearer token does (200). Changes from there are refused with 403 either
  // way.
  const std::vector<Caller> callers = {
      {"normal user", with(bearer(user)), 404, 404},
      {"no session", with({}), 401, 401},
      {"deleted user's session", with(bearer(gone)), 401, 401},
      {"operator's cookie from another site",
       with({{"Cookie", "tarvel_session=" + op}, {"Origin", foreign}}), 401, 403},
      {"operator's bearer from another site", with({bearer(op)[0], {"Origin", foreign}}), 200,
       403},
      {"made-up token", with(bearer("niet-echt")), 401, 401},
  };

  // Taken after all setup, so the registrations, the mailbox and the deletion of `gone` belong to
  // the baseline.
  const std::string before = snapshot(svc);
  for (const auto& caller : callers) {
    for (const auto& route : routes) {
      SCOPED_TRACE(caller.name + ": " + route.method + " " + route.path);
      auto r = svc.send(route.method, route.path, route.body.is_null() ? "" : route.body.dump(),
                        caller.headers);
      int expected = route.method == "GET" ? caller.readStatus : caller.changeStatus;
      EXPECT_EQ(r.status, expected) << r.body;
      // As if the route did not exist.
      if (expected == 404) EXPECT_EQ(r.parsed(), kNotFound);
    }
  }
  // Six callers times six routes, 36 requests, must leave all rows equal. That covers side tables
  // too: a refused attempt may not add an audit row, and neither may the reads that succeeded with
  // the operator's bearer token.
  EXPECT_EQ(snapshot(svc), before);

  // A wrong method on an operators' path says no more than an unknown path would.
  for (const auto& token : {user, op}) {
    // The operator is included on purpose: the answer is 404 for both, and the missing Allow
    // header keeps the supported methods from being listed.
    auto r = svc.send("POST", "/api/admin/users", "{}", with(bearer(token)));
    EXPECT_EQ(r.status, 404) << r.body;
    EXPECT_EQ(r.parsed(), kNotFound);
    EXPECT_EQ(r.headers.count("allow"), 0u);
  }

  // The operator gets every one.
  for (const auto& route : routes) {
    SCOPED_TRACE(route.method + " " + route.path);
    auto r = svc.send(route.method, route.path, route.body.is_null() ? "" : route.body.dump(),
                      with(bearer(op)));
    EXPECT_EQ(r.status, 200) << r.body;
  }
  // Confirms that the operator's calls took effect: the PATCH on the user's own id made it an
  // operator, and the DELETE ended the victim's session.
  EXPECT_TRUE(isOperator(svc, user));
  EXPECT_EQ(svc.get("/api/users/me", bearer(victim)).status, 401);
}

// Two accounts get the same kinds of data and one is deleted. Counting rows by owner before and
// after shows both halves of the promise: nothing of the one remains, and the other's counts are
// unchanged.
TEST(AdminDelete, RemovesEveryRowOfTheUserAndNothingOfAnother) {
  TestService svc;
  std::string op = svc.registerUser("op@example.nl");
  std::string doomed = svc.registerUser("weg@example.nl");
  std::string kept = svc.registerUser("blijft@example.nl");
  const std::string doomedId = idOf(svc, doomed), keptId = idOf(svc, kept);
  std::map<std::string, std::string> connectionOf;
  for (const auto& token : {doomed, kept}) {
    connectionOf[token] = svc.connectMailbox(token, "gmail", 1);
    // Both accounts use the same reminder id, so a deletion that matched on the id without the
    // owner would take the kept account's row too and show up in its counts.
    json reminder = {{"id", "rem-1"}, {"targetType", "thread"}, {"targetId", "gmail:c:t1"},
                     {"returnAt", "2026-03-01T09:00:00Z"}, {"condition", "ifNoReply"},
                     {"source", "manual"}, {"createdAt", "2026-02-01T09:00:00.000Z"},
                     {"state", "pending"}};
    ASSERT_EQ(svc.send("PUT", "/api/reminders/rem-1", reminder.dump(), jsonBearer(token)).status,
              200);
    ASSERT_EQ(svc.post("/api/users/login-token/issue", {{"state", "s"}}, jsonBearer(token)).status,
              200);
    ASSERT_EQ(askModel(svc, token, "summary", "Subject: x").status, 200);
  }
  RawConnection stream(svc.port());
  stream.send(streamRequest("?access_token=" + doomed));
  // Waits for the greeting so that the stream is open before the deletion; otherwise its end would
  // prove nothing.
  ASSERT_TRUE(stream.readUntil("event: hello"));

  // Maps "table.column" to a row count for one owner. Mail is tied to a connection and not
  // directly to a user, so both columns are searched; the connection id is text and needs quotes,
  // the user id is a number.
  auto owned = [&](const std::string& userId, const std::string& connectionId) {
    std::map<std::string, long> rows;
    for (const auto& t : tablesWith(svc, "user_id"))
      rows[t + ".user_id"] = count(svc, "SELECT COUNT(*) FROM \"" + t + "\" WHERE user_id = " + userId);
    for (const auto& t : tablesWith(svc, "connection_id"))
      rows[t + ".connection_id"] = count(
          svc, "SELECT COUNT(*) FROM \"" + t + "\" WHERE connection_id = '" + connectionId + "'");
    return rows;
  };
  const auto keptBefore = owned(keptId, connectionOf[kept]);
  // Guards against an empty success: if the setup had stored no mail or reminders, the zero counts
  // below would hold without any deletion. `at` throws when the table or column is gone.
  ASSERT_GT(keptBefore.at("mail_messages.connection_id"), 0);
  ASSERT_GT(owned(doomedId, connectionOf[doomed]).at("reminders.user_id"), 0);

  auto r = remove(svc, op, doomedId);
  ASSERT_EQ(r.status, 200) << r.body;

  // The usage log is kept, so its rows must have lost their user id to satisfy this.
  for (const auto& [where, rows] : owned(doomedId, connectionOf[doomed])) {
    EXPECT_EQ(rows, 0) << where;
  }
  EXPECT_EQ(count(svc, "SELECT COUNT(*) FROM users WHERE id = " + doomedId), 0);
  // Compares the whole map, so a lost or an extra row in any of the listed tables fails.
  EXPECT_EQ(owned(keptId, connectionOf[kept]), keptBefore);
  // Sessions end at once, and so do open change streams.
  EXPECT_EQ(svc.get("/api/users/me", bearer(doomed)).status, 401);
  // Reading to the end succeeds when the service closes the connection.
  EXPECT_TRUE(stream.readToEnd());
  // The costs stay in the totals without pointing at the account.
  auto perUser = svc.get("/api/admin/ai-costs/summary", bearer(op)).parsed()["perUser"];
  std::vector<std::string> emails;
  for (const auto& row : perUser) emails.push_back(row["email"]);
  // The order of the report is not under test. After sorting, "(" comes before "b", which fixes
  // the order of the expected list.
  std::sort(emails.begin(), emails.end());
  EXPECT_EQ(emails, (std::vector<std::string>{"(verwijderd account)", "blijft@example.nl"}));

  std::vector<std::string> audited;
  // The audit row holds the addresses as text, so it stays readable after the account it names is
  // gone. The exact match also shows that the first account's automatic right left no row.
  eachRow(svc, "SELECT actor_email, action, target_email FROM admin_audit", [&](sqlite3_stmt* s) {
    audited.push_back(column(s, 0) + " " + column(s, 1) + " " + column(s, 2));
  });
  EXPECT_EQ(audited, (std::vector<std::string>{"op@example.nl delete weg@example.nl"}));
  // A second deletion finds no account, so repeating the call is harmless but is reported.
  EXPECT_EQ(remove(svc, op, doomedId).status, 404);
}

// Follows the seat from one operator to two and back to one. The refusal depends on how many
// operators are left at that moment, not on who asks.
TEST(AdminRights, TheLastOperatorCannotLeaveAndChangesAreAudited) {
  TestService svc;
  std::string op = svc.registerUser("op@example.nl");
  std::string other = svc.registerUser("ander@example.nl");
  const std::string opId = idOf(svc, op), otherId = idOf(svc, other);

  // Both requests are sent while the list is built, before the first check runs. Each would leave
  // zero operators, hence the conflict.
  for (const auto& r : {setAdmin(svc, op, opId, false), remove(svc, op, opId)}) {
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(r.parsed()["code"], "LAST_OPERATOR");
  }
  auto granted = setAdmin(svc, op, otherId, true);
  ASSERT_EQ(granted.status, 200);
  EXPECT_EQ(granted.parsed()["user"]["isAdmin"], true);
  EXPECT_EQ(granted.parsed()["user"]["email"], "ander@example.nl");
  // Granting twice changes nothing and writes nothing.
  EXPECT_EQ(setAdmin(svc, op, otherId, true).status, 200);

  // With a second operator one may step down; the next request finds nothing.
  ASSERT_EQ(setAdmin(svc, op, opId, false).status, 200);
  EXPECT_FALSE(isOperator(svc, op));
  // The withdrawal holds for the session that was already open: `op` now gets the same 404 as a
  // normal user and cannot restore its own right.
  EXPECT_EQ(setAdmin(svc, op, opId, true).status, 404);
  // `other` is now the sole operator, so the rule that first protected `op` protects this seat.
  EXPECT_EQ(setAdmin(svc, other, otherId, false).status, 409);

  std::vector<std::string> audited;
  eachRow(svc, "SELECT actor_email, action, target_email, at FROM admin_audit ORDER BY id",
          [&](sqlite3_stmt* s) {
            // With milliseconds and a Z, as in 2026-01-01T00:00:00.000Z: 10 for the date, 1 for
            // the T, 12 for the time and 1 for the Z.
            EXPECT_EQ(column(s, 3).size(), 24u);  // an ISO time
            audited.push_back(column(s, 0) + " " + column(s, 1) + " " + column(s, 2));
          });
  // Seven change requests give two rows. The three conflicts, the repeated grant and the 404
  // changed nothing and so are absent.
  EXPECT_EQ(audited, (std::vector<std::string>{"op@example.nl grant ander@example.nl",
                                               "op@example.nl withdraw op@example.nl"}));
}

// Four accounts in a known order of registration, which is also the order of the rows, so results
// can be checked by index.
TEST(AdminUsers, SearchPagingTotalsAndStats) {
  TestService svc;
  std::string op = svc.registerUser("op@example.nl");
  for (const auto& [email, name] :
       std::vector<std::pair<std::string, std::string>>{{"anne@example.nl", "Änne de Vries"},
                                                        {"bob@voorbeeld.nl", "Bob"},
                                                        {"carla@example.nl", "Carla"}}) {
    ASSERT_EQ(svc.post("/api/users/register",
                       {{"email", email}, {"password", "geheim-123"}, {"displayName", name}})
                  .status,
              201);
  }
  // Gives the operator's row an account count of 1, to be told apart from a default of 0.
  svc.connectMailbox(op, "outlook", 0);
  auto list = [&](const std::string& query) {
    auto r = svc.get("/api/admin/users" + query, bearer(op));
    EXPECT_EQ(r.status, 200) << query << r.body;
    return r.parsed();
  };
  auto emails = [](const json& body) {
    std::vector<std::string> out;
    for (const auto& row : body["rows"]) out.push_back(row["email"]);
    return out;
  };

  json all = list("");
  EXPECT_EQ(all["total"], 4);
  // One operator among four: the first account, as none of the others was granted the right.
  EXPECT_EQ(all["stats"], (json{{"total", 4}, {"admins", 1}}));
  EXPECT_EQ(all["rows"][0]["accountCount"], 1);
  EXPECT_EQ(all["rows"][0]["isAdmin"], true);
  EXPECT_EQ(all["rows"][1]["displayName"], "Änne de Vries");
  // Without a name the key is left out rather than sent as null.
  EXPECT_FALSE(all["rows"][0].contains("displayName"));

  // Names and addresses, folded as addresses are.
  EXPECT_EQ(emails(list("?q=%C3%84NNE")), (std::vector<std::string>{"anne@example.nl"}));
  // The spaces around the search text are dropped and the case is ignored; the match may lie in
  // the middle of an address.
  EXPECT_EQ(emails(list("?q=%20VOORBEELD%20")), (std::vector<std::string>{"bob@voorbeeld.nl"}));
  // "example" matches op, anne and carla, but not bob at voorbeeld.nl. Skipping one and taking one
  // leaves anne.
  json page = list("?q=example&take=1&skip=1");
  EXPECT_EQ(emails(page), (std::vector<std::string>{"anne@example.nl"}));
  // `total` counts the matches before paging (3), while `stats` ignores the search and covers all
  // accounts (4).
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["stats"]["total"], 4);
  // No match gives an empty array, not null, so a client can loop over it without a check.
  EXPECT_EQ(list("?q=niemand")["rows"], json::array());

  // Values outside the range or not numeric are refused, not clamped or replaced by a default; 501
  // is just too large.
  for (const auto* bad : {"?take=0", "?take=501", "?take=abc", "?skip=-1"})
    EXPECT_EQ(svc.get(std::string("/api/admin/users") + bad, bearer(op)).status, 400) << bad;
  EXPECT_EQ(svc.get("/api/admin/ai-costs/summary?days=x", bearer(op)).status, 400);
}

// Makes five requests of different kinds, then checks them through the summary, the recent list
// and finally the raw bytes of the data file.
TEST(AiUsage, EveryRequestIsLoggedWithCountsAndCostButNeverItsText) {
  TestService svc;
  std::string op = svc.registerUser("op@example.nl");
  std::string user = svc.registerUser("gebruiker@example.nl");
  // Carries a recognisable marker, so that a search of the file's bytes can find any copy of the
  // mail text.
  const std::string secret = "Subject: GEHEIM-ONDERWERP\n\n[1] Anna (09:00)\nDe code is 4711.";
  ASSERT_EQ(askModel(svc, user, "summary", secret).status, 200);
  ASSERT_EQ(askModel(svc, user, "summary", secret).status, 200);
  ASSERT_EQ(askModel(svc, op, "instant-replies", secret).status, 200);
  // A cache lookup without a result answers 404 but is still logged, with the status "miss".
  ASSERT_EQ(svc.get("/api/ai/summary?threadId=t1&messageCount=1&locale=nl", bearer(user)).status,
            404);
  ASSERT_EQ(svc.post("/api/ai/summary",
                     {{"threadId", "t1"}, {"messageCount", 1}, {"locale", "nl"},
                      {"text", "GEHEIME-SAMENVATTING"}},
                     jsonBearer(user))
                .status,
            200);

  json summary = svc.get("/api/admin/ai-costs/summary?days=7", bearer(op)).parsed();
  EXPECT_EQ(summary["totals"]["totalRequests"], 5);
  std::map<std::string, int> perFeature;
  for (const auto& row : summary["perFeature"]) perFeature[row["kind"]] = row["requests"];
  // The lookup and the write of the cached summary share one kind, which gives the 2; with three
  // model requests that makes five.
  EXPECT_EQ(perFeature, (std::map<std::string, int>{
                            {"summary", 2}, {"instant-replies", 1}, {"summary-cache", 2}}));
  ASSERT_EQ(summary["perDay"].size(), 1u);
  EXPECT_EQ(summary["perDay"][0]["requests"], 5);
  std::map<std::string, int> perUser;
  for (const auto& row : summary["perUser"]) perUser[row["email"]] = row["requests"];
  // The user made two model requests and both cache calls, so 4; the operator made one.
  EXPECT_EQ(perUser, (std::map<std::string, int>{{"gebruiker@example.nl", 4}, {"op@example.nl", 1}}));

  json rows = svc.get("/api/admin/ai-costs/recent?limit=10", bearer(op)).parsed()["rows"];
  ASSERT_EQ(rows.size(), 5u);
  // Newest first: the cache write, the miss before it, then the model requests.
  EXPECT_EQ(rows[0]["kind"], "summary-cache");
  EXPECT_EQ(rows[1]["status"], "miss");
  // Rows 0 and 1 are the cache write and the miss, so index 2 is the last model request, which the
  // operator sent.
  const json& model = rows[2];
  EXPECT_EQ(model["kind"], "instant-replies");
  EXPECT_EQ(model["userEmail"], "op@example.nl");
  EXPECT_EQ(model["model"], "gpt-4o-mini");
  EXPECT_EQ(model["status"], "ok");
  EXPECT_GT(model["promptTokens"].get<int>(), 10);
  EXPECT_GT(model["completionTokens"].get<int>(), 10);
  // Recomputes the cost from the logged token counts, so the stored amount and the counts beside
  // it must agree. The tolerance allows for floating-point rounding.
  EXPECT_NEAR(model["costUsd"].get<double>(),
              admin::modelCostUsd("gpt-4o-mini", model["promptTokens"], model["completionTokens"]),
              1e-9);
  // The limit of 10 exceeds the five rows, so the recent list is complete and its sum must equal
  // the total of the summary.
  double sum = 0;
  for (const auto& row : rows) sum += row["costUsd"].get<double>();
  EXPECT_NEAR(summary["totals"]["totalCostUsd"].get<double>(), sum, 1e-9);

  // Neither the mail text nor the summary reached the data file.
  for (const auto* name : {"tarvel.sqlite3", "tarvel.sqlite3-wal"}) {
    // Both files are searched because in WAL mode recent writes can still sit in the -wal file and
    // not yet in the main one.
    std::ifstream in(svc.dataDir() / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("GEHEIM-ONDERWERP"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("GEHEIME-SAMENVATTING"), std::string::npos) << name;
  }

  // The period counts back from now.
  svc.clock().advance(10LL * 24 * 60 * 60 * 1000);
  // Ten days on, all five requests lie outside a 7-day period, and the totals are zeros rather
  // than missing. The operator's session still works, since sessions last 30 days.
  EXPECT_EQ(svc.get("/api/admin/ai-costs/summary?days=7", bearer(op)).parsed()["totals"],
            (json{{"totalRequests", 0}, {"totalTokens", 0}, {"totalCostUsd", 0.0}}));
  EXPECT_EQ(svc.get("/api/admin/ai-costs/summary?days=30", bearer(op))
                .parsed()["totals"]["totalRequests"],
            5);
}

TEST(AiUsage, AFailedRequestIsLoggedAsAnErrorWithoutCost) {
  // Makes the AI service fail on purpose, so the log is tested on the path where no answer
  // arrives.
  TestService svc([](Config& c) { c.ai.failure = ai::Failure::ServerError; });
  std::string op = svc.registerUser("op@example.nl");
  ASSERT_EQ(askModel(svc, op, "summary", "Subject: x").status, 500);
  json row = svc.get("/api/admin/ai-costs/recent", bearer(op)).parsed()["rows"][0];
  EXPECT_EQ(row["status"], "error");
  // The logged message consists of the status and a general text, with nothing of the request in
  // it.
  EXPECT_EQ(row["errorMessage"], "HTTP 500: De AI-dienst gaf een fout.");
  EXPECT_EQ(row["costUsd"], 0.0);
  EXPECT_EQ(row["completionTokens"], 0);
}

// The amounts follow from prices per million tokens: 0.15 in plus 0.60 out gives 0.75, and two
// million at 0.40 gives 0.80. A dated model name takes the price of its base model, but "gpt-4oo"
// shows that merely starting with a known name is not enough. Unknown models cost 0.
TEST(AiUsage, CostFollowsTheListPriceOfTheModel) {
  struct Case {
    std::string model;
    std::int64_t in, out;
    double usd;
  };
  for (const auto& c : std::vector<Case>{{"gpt-4o-mini", 1000000, 1000000, 0.75},
                                         {"gpt-4o-mini-2024-07-18", 1000000, 0, 0.15},
                                         {"gpt-4o", 1000000, 1000000, 12.5},
                                         {"gpt-4.1-mini", 2000000, 0, 0.8},
                                         {"gpt-4oo", 1000000, 0, 0},
                                         {"onbekend", 1000000, 1000000, 0}}) {
    EXPECT_NEAR(admin::modelCostUsd(c.model, c.in, c.out), c.usd, 1e-12) << c.model;
  }
  // Empty text counts as zero tokens, so there is no minimum of one; five characters already count
  // as two.
  EXPECT_EQ(admin::estimatedTokens(""), 0);
  EXPECT_EQ(admin::estimatedTokens("abcde"), 2);
}

}  // namespace
}  // namespace tarvel::ls::test
