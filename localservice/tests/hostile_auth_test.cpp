// Sign-in and accounts under hostile requests. Each row attacks a fresh service; afterwards the
// service must still answer and its peak memory must stay within budget.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <thread>

#include "harness.hpp"
#include "users.hpp"

namespace tarvel::ls::test {
namespace {

// Two interactive hashes at 64 MiB each, with room for the rest of the process.
constexpr long kMemoryBudgetKb = 200 * 1024;

// Opens its own connection to the database file while the service is running, and reads the first
// column of the first row. A query that yields no row gives -1, which a test cannot mistake for a
// count of zero.
long countRows(TestService& svc, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open((svc.dataDir() / "tarvel.sqlite3").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  long count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

// Returns the whole answer, so callers can look at the status, the Retry-After header or the token
// in the body.
HttpResult login(TestService& svc, const std::string& email, const std::string& password) {
  return svc.post("/api/users/login", {{"email", email}, {"password", password}});
}

// Statuses of `count` sign-ins with a wrong password, `address(i)` naming the account.
std::map<int, int> wrongSignIns(TestService& svc, int count,
                                const std::function<std::string(int)>& address) {
  // Tests compare the complete map, so an unexpected status such as 500 shows up as an extra key
  // and fails them. The requests run one after another while the service's clock stands still,
  // which makes the counts exact.
  std::map<int, int> statuses;
  for (int i = 0; i < count; ++i) ++statuses[login(svc, address(i), "niet-het-wachtwoord").status];
  return statuses;
}

const std::vector<HostileRow>& rows() {
  static const std::vector<HostileRow> table = {
      {"many wrong passwords for one account are slowed down",
       [](TestService& svc) {
         svc.registerUser("ann@example.nl", "geheim-123");
         auto statuses = wrongSignIns(svc, 50, [](int) { return "ann@example.nl"; });
         // Six failures are let through and the sixth starts the wait, so the other 44 of the 50
         // are refused unchecked.
         EXPECT_EQ(statuses, (std::map<int, int>{{401, 6}, {429, 44}}));
         // The right password waits its turn too, and the answer says how long.
         auto locked = login(svc, "ANN@example.nl", "geheim-123");
         EXPECT_EQ(locked.status, 429);
         // Still one second after 44 refusals: a refused attempt does not lengthen the wait, only
         // a checked and failed one does. The capitals in the address show that the lock follows
         // the account and not its spelling.
         EXPECT_EQ(locked.header("Retry-After"), "1");
         EXPECT_EQ(locked.parsed()["code"], "TOO_MANY_ATTEMPTS");
         EXPECT_EQ(locked.parsed()["error"],
                   "Te veel mislukte inlogpogingen. Probeer het over 1 seconde opnieuw.");
         // Each further failure doubles the wait.
         svc.clock().advance(1000);
         // The wait of 1000 ms is over, so this attempt is checked. It is the seventh failure and
         // raises the wait from 1 to 2 seconds, as the next line reads back.
         EXPECT_EQ(login(svc, "ann@example.nl", "nog-steeds-fout").status, 401);
         EXPECT_EQ(login(svc, "ann@example.nl", "geheim-123").header("Retry-After"), "2");
         svc.clock().advance(2000);
         EXPECT_EQ(login(svc, "ann@example.nl", "geheim-123").status, 200);
       }},
      {"one client guessing across many accounts is slowed down",
       [](TestService& svc) {
         svc.registerUser("bob@example.nl", "geheim-123");
         auto statuses =
             wrongSignIns(svc, 25, [](int i) { return "gok" + std::to_string(i) + "@example.nl"; });
         // Each address is tried once, so no account reaches its own limit. The client's count
         // does the work: 21 failures pass, and the last 4 of the 25 are refused.
         EXPECT_EQ(statuses, (std::map<int, int>{{401, 21}, {429, 4}}));
         // Bob's account has no failures, yet his correct password is held back because it comes
         // from the same client.
         EXPECT_EQ(login(svc, "bob@example.nl", "geheim-123").status, 429);
         svc.clock().advance(1000);
         EXPECT_EQ(login(svc, "bob@example.nl", "geheim-123").status, 200);
       }},
      {"a guesser elsewhere cannot lock the owner out",
       [](TestService& svc) {
         svc.registerUser("ann@example.nl", "geheim-123");
         // The first entry of the header is the same for both callers and the last one differs.
         // The test can tell them apart only if the service goes by the last entry; by the first,
         // Ann would share the guesser's lock.
         auto from = [&](const std::string& address, const std::string& password) {
           return svc.post("/api/users/login", {{"email", "ann@example.nl"}, {"password", password}},
                           {{"X-Forwarded-For", "203.0.113.9, " + address}});
         };
         std::map<int, int> statuses;
         for (int i = 0; i < 10; ++i) ++statuses[from("10.0.0.66", "niet-het-wachtwoord").status];
         // The account limit applies as before: six checked, then four of the ten refused.
         EXPECT_EQ(statuses, (std::map<int, int>{{401, 6}, {429, 4}}));
         EXPECT_EQ(from("10.0.0.66", "geheim-123").status, 429);
         // Ann's own address never failed: the account's lock does not hold her back.
         EXPECT_EQ(from("10.0.0.7", "geheim-123").status, 200);
       },
       [](Config& config) { config.clientAddressHeader = "X-Forwarded-For"; }},
      {"a client address header counts only when the operator names it",
       [](TestService& svc) {
         std::map<int, int> statuses;
         for (int i = 0; i < 25; ++i) {
           auto res = svc.post("/api/users/login",
                               {{"email", "gok" + std::to_string(i) + "@example.nl"},
                                {"password", "niet-het-wachtwoord"}},
                               {{"X-Forwarded-For", "10.0.1." + std::to_string(i)}});
           ++statuses[res.status];
         }
         // Although each request claims another address, the counts equal those of a single
         // client. Without a configured header the service goes by the connection itself; had it
         // believed the claims, all 25 would be 401.
         EXPECT_EQ(statuses, (std::map<int, int>{{401, 21}, {429, 4}}));
       }},
      {"parallel sign-ins hash at most two passwords at once",
       [](TestService& svc) {
         // Sized before the threads start, so each one writes its own element and no lock is
         // needed. The index is captured by value because the loop goes on changing i.
         std::vector<int> statuses(8);
         std::vector<std::thread> threads;
         for (int i = 0; i < 8; ++i) {
           threads.emplace_back([&svc, &statuses, i] {
             // Interactive hashes on a busy machine can outlast the usual client time-out.
             httplib::Client client("127.0.0.1", svc.port());
             client.set_read_timeout(60, 0);
             json body = {{"email", "p" + std::to_string(i) + "@example.nl"},
                          {"password", "geheim-123"}};
             auto res = client.Post("/api/users/login", body.dump(), "application/json");
             // No answer at all is recorded as 0, which the check below rejects.
             statuses[i] = res ? res->status : 0;
           });
         }
         for (auto& t : threads) t.join();
         // None of these accounts exists, so a sign-in that gets its turn ends in 401, and 503 is
         // the answer to one that does not. The limit itself shows in the row's memory: eight
         // hashes of 64 MiB would take 512 MiB, far over the budget, while two take 128.
         for (int status : statuses) EXPECT_TRUE(status == 401 || status == 503) << status;
       },
       [](Config& config) { config.passwordCost = PasswordCost::Interactive; }},
      {"a stolen session cannot change the password or keep others signed in",
       [](TestService& svc) {
         std::string owner = svc.registerUser("cas@example.nl", "eerste-123");
         // A second session of the same account, standing in for one that was taken over: it holds
         // a valid token but not the password.
         std::string thief = login(svc, "cas@example.nl", "eerste-123").parsed()["token"];
         auto set = [&](const json& body) {
           return svc.post("/api/users/set-password", body, bearer(thief));
         };
         auto missing = set({{"password", "tweede-123"}});
         EXPECT_EQ(missing.status, 400);
         EXPECT_EQ(missing.parsed()["error"], "Vul je huidige wachtwoord in.");
         auto wrong = set({{"password", "tweede-123"}, {"currentPassword", "geraden-1"}});
         EXPECT_EQ(wrong.status, 403);
         EXPECT_EQ(wrong.parsed()["code"], "WRONG_PASSWORD");
         // The old password still works, so neither refused request changed anything.
         EXPECT_EQ(login(svc, "cas@example.nl", "eerste-123").status, 200);

         // The owner changes it: every other session ends, the owner's own stays.
         std::string other = login(svc, "cas@example.nl", "eerste-123").parsed()["token"];
         auto changed = svc.post("/api/users/set-password",
                                 {{"password", "tweede-123"}, {"currentPassword", "eerste-123"}},
                                 bearer(owner));
         EXPECT_EQ(changed.status, 200) << changed.body;
         EXPECT_EQ(svc.get("/api/users/me", bearer(thief)).status, 401);
         EXPECT_EQ(svc.get("/api/users/me", bearer(other)).status, 401);
         EXPECT_EQ(svc.get("/api/users/me", bearer(owner)).status, 200);
         EXPECT_EQ(login(svc, "cas@example.nl", "tweede-123").status, 200);
       }},
      {"addresses are one account up to Unicode case and composition",
       [](TestService& svc) {
         auto reg = [&](const std::string& email) {
           return svc.post("/api/users/register", {{"email", email}, {"password", "geheim-123"}});
         };
         // The capitals matter twice: the later spellings must be recognised as the same account,
         // and sign-in must give back the address as it was first typed.
         EXPECT_EQ(reg("ÄLICE@example.nl").status, 201);
         EXPECT_EQ(reg("STRASSE@example.nl").status, 201);
         // Lower case, a decomposed Ä, and full folding (ß is "ss").
         for (const char* same : {"älice@example.nl", "A\u0308lice@example.nl", "straße@example.nl"}) {
           SCOPED_TRACE(same);
           auto again = reg(same);
           EXPECT_EQ(again.status, 409);
           EXPECT_EQ(again.parsed()["code"], "EMAIL_TAKEN");
         }
         // Lower case, a decomposed letter and a capitalised domain together still find the
         // account, so sign-in folds addresses the same way as registration.
         auto in = login(svc, "a\u0308lice@EXAMPLE.nl", "geheim-123");
         ASSERT_EQ(in.status, 200);
         EXPECT_EQ(in.parsed()["user"]["email"], "ÄLICE@example.nl");
       }},
      {"names and addresses with hidden characters are refused",
       [](TestService& svc) {
         struct Attempt {
           std::string email;
           std::string name;
         };
         // The explicit length of 7 in the first name keeps the part after the zero byte. The
         // other names hold direction controls, a tab and a C1 control; the last two entries put
         // such characters in the address instead.
         const std::vector<Attempt> attempts = {
             {"nul@example.nl", std::string("Ann\0Bob", 7)},
             {"rlo@example.nl", "Ann \u202Egnp.exe"},
             {"isolate@example.nl", "Ann \u2067x"},
             {"tab@example.nl", "Ann\tBob"},
             {"c1@example.nl", "Ann\u0085"},
             {"\u202Eann@example.nl", ""},
             {"ann\u0085@example.nl", ""},
         };
         for (const auto& a : attempts) {
           SCOPED_TRACE(a.email);
           json body = {{"email", a.email}, {"password", "geheim-123"}};
           // Left out when empty, so that in the last two attempts the address is the sole reason
           // for a refusal.
           if (!a.name.empty()) body["displayName"] = a.name;
           EXPECT_EQ(svc.post("/api/users/register", body).status, 400);
         }
         // Ill-formed UTF-8 can only arrive outside JSON.
         auto form = svc.send("POST", "/api/users/register",
                              "email=a%FF@example.nl&password=geheim-123",
                              {{"Content-Type", "application/x-www-form-urlencoded"}});
         EXPECT_GE(form.status, 400);
         EXPECT_LT(form.status, 500);
         // Checks that no attempt was stored before it was refused. The runner signs up its own
         // account only after the attack returns, so zero is the right count here.
         EXPECT_EQ(countRows(svc, "SELECT count(*) FROM users"), 0);
       }},
      {"return addresses are checked after dot segments are resolved",
       [](TestService& svc) {
         std::string token = svc.registerUser("dee@example.nl");
         // The origin is the service's own, so the path decides. %2e is a dot and %61 is the
         // letter a, so "/a/.%2E/api" resolves to "/api" and "/%61pi/users/me" to "/api/users/me".
         for (const std::string& path :
              {"/x/../api/users/me", "/%2e%2e/api/users/me", "/a/.%2E/api", "/%61pi/users/me"}) {
           SCOPED_TRACE(path);
           auto ticket = svc.post("/api/auth/gmail/start-ticket",
                                  {{"returnTo", svc.origin() + path}}, bearer(token));
           EXPECT_EQ(ticket.status, 400);
           EXPECT_EQ(ticket.parsed()["code"], "RETURN_NOT_ALLOWED");
           // The same address goes in as a query parameter. It is encoded once more, so "%2e"
           // travels as "%252e" and decoding the query gives back the escaped form instead of a
           // plain dot.
           auto page = svc.get("/api/auth/gmail/start?returnTo=" + urlEncode(svc.origin() + path),
                               bearer(token));
           EXPECT_EQ(page.status, 400);
           // The refused page has no state, so there is no form that could be submitted to carry
           // on with the address.
           EXPECT_EQ(formState(page.body), "");
         }
       }},
      {"expired sessions are purged",
       [](TestService& svc) {
         std::string old = svc.registerUser("eve@example.nl", "geheim-123");
         // Moves the clock by exactly the lifetime, so the next check also fixes the boundary: at
         // that moment the session has already ended.
         svc.clock().advance(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 UserStore::kSessionLifetime)
                                 .count());
         EXPECT_EQ(svc.get("/api/users/me", bearer(old)).status, 401);
         EXPECT_EQ(login(svc, "eve@example.nl", "geheim-123").status, 200);
         // Registration and sign-in each made a session. One row left means the expired one was
         // deleted and not merely ignored.
         EXPECT_EQ(countRows(svc, "SELECT count(*) FROM sessions"), 1);
       }},
      {"the desktop token works once, briefly, and only with its state",
       [](TestService& svc) {
         std::string session = svc.registerUser("fay@example.nl");
         auto issue = [&](const json& body, const Headers& headers) {
           return svc.post("/api/users/login-token/issue", body, headers);
         };
         auto redeem = [&](const std::string& token, const std::optional<std::string>& state) {
           json body = {{"token", token}};
           if (state) body["state"] = *state;
           return svc.post("/api/users/login-token", body).status;
         };
         EXPECT_EQ(issue({{"state", "s1"}}, {}).status, 401);
         EXPECT_EQ(issue(json::object(), bearer(session)).status, 400);
         // A state is required, and 513 characters is too long for one.
         EXPECT_EQ(issue({{"state", std::string(513, 'x')}}, bearer(session)).status, 400);

         auto issued = issue({{"state", "s1"}}, bearer(session));
         ASSERT_EQ(issued.status, 200) << issued.body;
         std::string token = issued.parsed()["token"];
         // The order matters: a redemption without the state or with a wrong one fails but does
         // not use up the token, so the right state still succeeds afterwards. The repeat then
         // fails because the token is spent.
         EXPECT_EQ(redeem(token, std::nullopt), 401);
         EXPECT_EQ(redeem(token, "s2"), 401);
         EXPECT_EQ(redeem(token, "s1"), 200);
         EXPECT_EQ(redeem(token, "s1"), 401);

         // A new token that is never redeemed before its time is up, so its age is the one reason
         // left for the 401.
         std::string late = issue({{"state", "s3"}}, bearer(session)).parsed()["token"];
         svc.clock().advance(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 UserStore::kDesktopTokenLifetime)
                                 .count());
         EXPECT_EQ(redeem(late, "s3"), 401);
       }},
  };
  return table;
}

TEST(HostileAuth, EachAttackIsRefusedAndTheServiceCarriesOn) {
  // One test covers the whole table, and the runner adds the row's name to each failure message.
  runHostileRows(rows(), kMemoryBudgetKb);
}

}  // namespace
}  // namespace tarvel::ls::test
