// Accounts and sessions over HTTP: "/users/…" and "/auth/connections".
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

#include "cli.hpp"
#include "crypto.hpp"
#include "harness.hpp"
#include "users.hpp"

namespace tarvel::ls::test {
namespace {

// Drives registration, sign-in, sessions and mailbox listings over HTTP, passing the token from
// one answer on as a bearer header or cookie in the next. Error texts are compared literally, so
// rewording one in the service breaks a test here. Where HTTP does not reach, tests run the
// operator command, use UserStore directly or open the SQLite file. The helper below does the last
// through its own connection, beside the running service; it copies the error text before freeing
// it and closes the database before asserting, so a failed statement leaks nothing.
void execSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Runs the operator command inside the test process against the service's data directory and
// returns what it prints, without the trailing newlines. The check is an EXPECT because the fatal
// ASSERT form only compiles in functions that return void; on failure the caller therefore still
// gets a string, possibly empty, and has to check it.
std::string issueLoginToken(TestService& svc, const std::string& email) {
  std::ostringstream out, err;
  int rc = runCommand({"issue-login-token", "--email", email, "--data-dir", svc.dataDir().string()},
                      systemEnv, out, err, [](Service&) {});
  EXPECT_EQ(rc, 0) << err.str();
  std::string token = out.str();
  while (!token.empty() && token.back() == '\n') token.pop_back();
  return token;
}

TEST(Users, RegisterSignOutAndSignInAgain) {
  TestService svc;
  auto reg = svc.post("/api/users/register", {{"email", " Ann@Example.nl "},
                                               {"password", "geheim-123"},
                                               {"displayName", "  Ann de Vries "}});
  ASSERT_EQ(reg.status, 201) << reg.body;
  auto body = reg.parsed();
  std::string token = body["token"];
  EXPECT_EQ(token.size(), 43u);
  EXPECT_EQ(body["user"]["email"], "Ann@Example.nl");
  EXPECT_EQ(body["user"]["displayName"], "Ann de Vries");
  // Body and cookie carry the same token, so both lead to one session.
  EXPECT_EQ(reg.cookie("tarvel_session"), token);
  auto setCookie = reg.header("Set-Cookie");
  for (const char* attribute : {"HttpOnly", "SameSite=Lax", "Path=/"})
    EXPECT_NE(setCookie.find(attribute), std::string::npos) << attribute;

  auto me = svc.get("/api/users/me", bearer(token));
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.parsed()["user"]["email"], "Ann@Example.nl");

  auto logout = svc.post("/api/users/logout", json::object(), bearer(token));
  EXPECT_EQ(logout.status, 200);
  // An empty value differs from no cookie: here the header is present and clears the browser's
  // copy, while a refused sign-in further down sets no cookie at all.
  EXPECT_EQ(logout.cookie("tarvel_session"), "");
  EXPECT_NE(logout.header("Set-Cookie").find("Max-Age=0"), std::string::npos);
  // The old token is sent again on purpose. Clearing the cookie alone would leave it working, so
  // the session must have ended on the server too.
  EXPECT_EQ(svc.get("/api/users/me", bearer(token)).status, 401);
  EXPECT_EQ(svc.get("/api/auth/connections", bearer(token)).status, 401);

  auto wrong = svc.post("/api/users/login", {{"email", "ann@example.nl"}, {"password", "geheim-124"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.parsed()["error"], "Onjuist e-mailadres of wachtwoord.");
  EXPECT_FALSE(wrong.cookie("tarvel_session"));
  // An unknown address gets the same answer as a wrong password.
  auto unknown = svc.post("/api/users/login", {{"email", "nobody@example.nl"}, {"password", "geheim-123"}});
  EXPECT_EQ(unknown.status, 401);
  // The whole body is compared, since any difference would reveal which addresses have an account.
  EXPECT_EQ(unknown.parsed(), wrong.parsed());

  auto login = svc.post("/api/users/login", {{"email", "ANN@example.nl"}, {"password", "geheim-123"}});
  ASSERT_EQ(login.status, 200) << login.body;
  std::string again = login.parsed()["token"];
  // Signing in starts a new session with its own token instead of reviving the one that was signed
  // out.
  EXPECT_NE(again, token);
  EXPECT_EQ(login.parsed()["user"]["displayName"], "Ann de Vries");
  EXPECT_EQ(svc.get("/api/users/me", bearer(again)).status, 200);
}

TEST(Users, RegisterChecksEveryInput) {
  TestService svc;
  // Gives the last case an address to collide with; that case writes it in capitals, so the 409
  // also proves that duplicates are found regardless of case.
  svc.registerUser("taken@example.nl");
  struct Case {
    json body;
    int status;
    std::string error;
  };
  // Each case breaks one rule and leaves the other fields valid, so the message shows which check
  // refused it. Values of the wrong JSON type are treated as missing for the address and password:
  // the number 12345678 is not read as an eight-character password. The ë case has 7 characters
  // but 14 bytes in UTF-8, so counting bytes would let it through.
  const std::vector<Case> cases = {
      {{{"password", "geheim-123"}}, 400, "Vul je e-mailadres in."},
      {{{"email", 42}, {"password", "geheim-123"}}, 400, "Vul je e-mailadres in."},
      {{{"email", "   "}, {"password", "geheim-123"}}, 400, "Vul je e-mailadres in."},
      {{{"email", "geen-adres"}, {"password", "geheim-123"}}, 400, "Vul een geldig e-mailadres in."},
      {{{"email", "a@b"}, {"password", "geheim-123"}}, 400, "Vul een geldig e-mailadres in."},
      {{{"email", "a b@c.nl"}, {"password", "geheim-123"}}, 400, "Vul een geldig e-mailadres in."},
      {{{"email", "a@@c.nl"}, {"password", "geheim-123"}}, 400, "Vul een geldig e-mailadres in."},
      {{{"email", "new@example.nl"}}, 400, "Vul een wachtwoord in."},
      {{{"email", "new@example.nl"}, {"password", 12345678}}, 400, "Vul een wachtwoord in."},
      {{{"email", "new@example.nl"}, {"password", "1234567"}}, 400,
       "Een wachtwoord moet minimaal 8 tekens zijn."},
      // Seven characters, more than eight bytes.
      {{{"email", "new@example.nl"}, {"password", "ëëëëëëë"}}, 400,
       "Een wachtwoord moet minimaal 8 tekens zijn."},
      {{{"email", "new@example.nl"}, {"password", "geheim-123"}, {"displayName", 7}}, 400,
       "Je naam moet tekst zijn."},
      {{{"email", "TAKEN@example.nl"}, {"password", "geheim-123"}}, 409,
       "Er bestaat al een account met dit e-mailadres."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    auto res = svc.post("/api/users/register", c.body);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.parsed()["error"], c.error);
    EXPECT_FALSE(res.cookie("tarvel_session"));
  }
  // None of the refused attempts created an account.
  auto ok = svc.post("/api/users/register", {{"email", "new@example.nl"}, {"password", "12345678"}});
  // A leftover account for this address would give 409 here. The password has exactly 8
  // characters, which fixes the minimum as inclusive.
  EXPECT_EQ(ok.status, 201) << ok.body;
  // A name that was not given is left out of the answer, not sent as null.
  EXPECT_FALSE(ok.parsed()["user"].contains("displayName"));
}

TEST(Users, CookieSessionWorksForTheInterfaceOnly) {
  TestService svc;
  auto reg = svc.post("/api/users/register", {{"email", "cookie@example.nl"}, {"password", "geheim-123"}});
  // The cookie is dereferenced unchecked, so this relies on the registration above having
  // succeeded.
  std::string cookie = "tarvel_session=" + *reg.cookie("tarvel_session");

  // The session cookie has to be found among others in the same header, and a request without an
  // Origin is accepted.
  EXPECT_EQ(svc.get("/api/users/me", {{"Cookie", "theme=dark; " + cookie}}).status, 200);
  EXPECT_EQ(svc.get("/api/users/me", {{"Cookie", cookie}, {"Origin", svc.origin()}}).status, 200);
  // Another page on this machine cannot ride on the browser's cookie.
  EXPECT_EQ(svc.get("/api/users/me", {{"Cookie", cookie}, {"Origin", "http://localhost:9999"}}).status,
            401);

  // Signing out works with the cookie alone, and it ends the session that the cookie names.
  auto logout = svc.post("/api/users/logout", json::object(), {{"Cookie", cookie}});
  EXPECT_EQ(logout.cookie("tarvel_session"), "");
  EXPECT_EQ(svc.get("/api/users/me", {{"Cookie", cookie}}).status, 401);
}

TEST(Users, OneTimeTokenSignsInOnceBeforeItExpires) {
  TestService svc;
  // The operator command runs against the live service's data directory.
  std::string token = issueLoginToken(svc, "invited@example.nl");
  ASSERT_EQ(token.size(), 43u);

  auto first = svc.post("/api/users/login-token", {{"token", token}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.parsed()["user"]["email"], "invited@example.nl");
  // Issuing the token created the account, as nobody registered this address; it therefore starts
  // without a password.
  EXPECT_EQ(first.parsed()["user"]["hasPassword"], false);
  std::string session = first.parsed()["token"];
  EXPECT_EQ(first.cookie("tarvel_session"), session);
  EXPECT_EQ(svc.get("/api/users/me", bearer(session)).status, 200);
  // The first exchange used the token up, so the second must fail even though its time has not run
  // out.
  auto reused = svc.post("/api/users/login-token", {{"token", token}});
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.parsed()["error"], "Deze inloglink is ongeldig of verlopen.");

  auto user = svc.service().users().findByEmail("invited@example.nl");
  ASSERT_TRUE(user);
  // A lifetime of -1 ms puts the expiry before the moment of issue, so the test needs no waiting.
  std::string expired = svc.service().users().issueLoginToken(user->id, std::chrono::milliseconds(-1));
  struct Case {
    json body;
    int status;
    std::string error;
  };
  // Used, expired, made-up and wrong-kind tokens all get the same answer, so a caller learns
  // nothing about which it was. The session row shows that a session token cannot be exchanged as
  // a login token. Only a missing or non-string token is a 400.
  const std::vector<Case> cases = {
      {{{"token", token}}, 401, "Deze inloglink is ongeldig of verlopen."},
      {{{"token", expired}}, 401, "Deze inloglink is ongeldig of verlopen."},
      {{{"token", "not-a-token"}}, 401, "Deze inloglink is ongeldig of verlopen."},
      {{{"token", session}}, 401, "Deze inloglink is ongeldig of verlopen."},
      {json::object(), 400, "Er ontbreekt een inlogcode."},
      {{{"token", 5}}, 400, "Er ontbreekt een inlogcode."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    auto res = svc.post("/api/users/login-token", c.body);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.parsed()["error"], c.error);
  }

  // The invited account has no password until one is set, which needs no current one.
  auto noPassword = svc.post("/api/users/login", {{"email", "invited@example.nl"}, {"password", "anything-8"}});
  // The account exists but has no password, and the sign-in must fail like any other wrong
  // password.
  EXPECT_EQ(noPassword.status, 401);
  auto set = svc.post("/api/users/set-password", {{"password", "eerste-123"}}, bearer(session));
  EXPECT_EQ(set.status, 200) << set.body;
  auto login = svc.post("/api/users/login", {{"email", "invited@example.nl"}, {"password", "eerste-123"}});
  EXPECT_EQ(login.status, 200);
}

TEST(Users, SetPassword) {
  TestService svc;
  std::string token = svc.registerUser("pw@example.nl", "eerste-123");
  // "kort" has four characters. The request also omits the current password, yet the answer is
  // about the length.
  auto tooShort = svc.post("/api/users/set-password", {{"password", "kort"}}, bearer(token));
  EXPECT_EQ(tooShort.status, 400);
  EXPECT_EQ(tooShort.parsed()["error"], "Een wachtwoord moet minimaal 8 tekens zijn.");

  auto set = svc.post("/api/users/set-password",
                      {{"password", "tweede-123"}, {"currentPassword", "eerste-123"}}, bearer(token));
  EXPECT_EQ(set.status, 200) << set.body;
  // Returns only the status, because the two checks below differ in nothing but the password.
  auto login = [&](const std::string& password) {
    return svc.post("/api/users/login", {{"email", "pw@example.nl"}, {"password", password}}).status;
  };
  // Without this check, a change that added the new password but kept the old one working would
  // pass.
  EXPECT_EQ(login("eerste-123"), 401);
  EXPECT_EQ(login("tweede-123"), 200);
  // The session that changed the password stays valid.
  EXPECT_EQ(svc.get("/api/users/me", bearer(token)).status, 200);
}

TEST(Users, ConnectionsListOnlyTheUsersOwnMailboxes) {
  TestService svc;
  std::string ann = svc.registerUser("ann@example.nl");
  std::string bob = svc.registerUser("bob@example.nl");
  auto empty = svc.get("/api/auth/connections", bearer(ann));
  ASSERT_EQ(empty.status, 200);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma inside would split the macro's arguments.
  EXPECT_EQ(empty.parsed(), (json{{"items", json::array()}}));

  // The owner's id is looked up by address inside the statement. If no user matched, the insert
  // would add no row and still succeed, and the size check after it would fail instead.
  execSql(svc.dataDir() / "tarvel.sqlite3",
          "INSERT INTO connections (id, user_id, provider, email, has_calendar_scope, created_at) "
          "SELECT 'c1', id, 'gmail', 'ann@gmail.com', 0, '2026-01-01T00:00:00.000Z' "
          "FROM users WHERE email = 'ann@example.nl'");
  auto items = svc.get("/api/auth/connections", bearer(ann)).parsed()["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["id"], "c1");
  EXPECT_EQ(items[0]["provider"], "gmail");
  EXPECT_EQ(items[0]["email"], "ann@gmail.com");
  // The column was stored as the integer 0 and must come out as a JSON boolean.
  EXPECT_EQ(items[0]["hasCalendarScope"], false);
  // The insert names no total, so the client sees null, which is different from a total of zero.
  EXPECT_TRUE(items[0]["initialSyncMessagesTotal"].is_null());
  // Bob asks after Ann's mailbox exists, so a query that forgot to filter by user would return one
  // item here.
  EXPECT_EQ(svc.get("/api/auth/connections", bearer(bob)).parsed()["items"].size(), 0u);
}

TEST(Users, OlderAccountsGetTheirAddressKeyAndStayReachable) {
  TempDir dir;
  Database db(dir.path() / "tarvel.sqlite3");
  // Stored before addresses were folded: two accounts that differ only in non-ASCII case.
  db.write([](Database& d) {
    // These rows go in by plain SQL, past UserStore, and set nothing but the address and the two
    // timestamps.
    for (const char* email : {"ÄLICE@example.nl", "älice@example.nl", "bob@example.nl"})
      d.prepare("INSERT INTO users (email, created_at, updated_at) VALUES (?, 't', 't')", email)
          .run();
  });
  initCrypto();
  ManualClock clock(0);
  // Built after the inserts, so it starts on rows that it did not create itself.
  UserStore users(db, PasswordCost::Fast, clock);
  struct Case {
    std::string typed;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"ÄLICE@example.nl", "ÄLICE@example.nl"},
      {"Älice@Example.nl", "ÄLICE@example.nl"},
      {"älice@example.nl", "älice@example.nl"},
      {"BOB@example.nl", "bob@example.nl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto user = users.findByEmail(c.typed);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, c.found);
  }
  // Creating an account under an existing address in other capitals yields an empty result, so the
  // older row blocks it.
  EXPECT_FALSE(users.create("BOB@EXAMPLE.NL", std::nullopt, std::nullopt));
}

TEST(Users, SecretsAreStoredOnlyAsHashes) {
  TestService svc;
  std::string token = svc.registerUser("hash@example.nl", "geheim-123");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((svc.dataDir() / "tarvel.sqlite3").c_str(), &db), SQLITE_OK);
  // Returns the first column of the first row, or an empty string when there is no row. The text
  // is copied before the statement is finalized, because SQLite frees its buffer then.
  auto single = [&](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  };
  // The queries have no WHERE because the registration above is the only account and session this
  // service has. Hashing the token again and comparing shows that the column holds the hash and
  // not the token itself.
  EXPECT_EQ(single("SELECT token_hash FROM sessions"), tokenHash(token));
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix: 0 when the hash begins with the Argon2id marker, npos otherwise.
  EXPECT_EQ(single("SELECT password_hash FROM users").rfind("$argon2id$", 0), 0u);
  sqlite3_close(db);
}

}  // namespace
}  // namespace tarvel::ls::test
