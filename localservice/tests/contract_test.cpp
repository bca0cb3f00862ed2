// The rules every API answer follows: JSON errors with Dutch texts, sessions, CORS.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

// Checks the shape that answers share across routes, and not one feature: the status, the content
// type, an error body with its text and code, and the CORS headers. Tables of cases run against
// one service per test, so a case must not leave anything behind that a later one would notice.
// The last test breaks the data file from outside to make a handler fail, and then asks for the
// health route again.
TEST(Contract, HealthAnswersVersion) {
  TestService svc;
  auto res = svc.get("/api/health");
  EXPECT_EQ(res.status, 200);
  // Comparing the whole object also catches an extra key. The version comes from the build's
  // macro, so a new version needs no change here.
  EXPECT_EQ(res.parsed(), (json{{"ok", true}, {"version", TARVEL_VERSION}}));
  EXPECT_EQ(res.header("Content-Type"), "application/json; charset=utf-8");
}

TEST(Contract, FailuresAreJsonWithDutchErrorAndCode) {
  TestService svc;
  struct Case {
    std::string method, path, body;
    Headers headers;
    int status;
    std::string error, code;
  };
  // Some rows differ in one detail on purpose. "[1, 2]" is valid JSON but not an object, so it
  // gets another text than broken JSON under the same code. A made-up token, as bearer or as
  // cookie, gets the same answer as no token. DELETE on the health route gives 405 because the
  // path is known and the method is not.
  const std::vector<Case> cases = {
      {"GET", "/api/does-not-exist", "", {}, 404, "Niet gevonden", "NOT_FOUND"},
      {"GET", "/api", "", {}, 404, "Niet gevonden", "NOT_FOUND"},
      {"POST", "/api/users/me/extra", "{}", {}, 404, "Niet gevonden", "NOT_FOUND"},
      {"POST", "/api/users/login", "{\"email\": ", {}, 400, "Ongeldige JSON in het verzoek",
       "BAD_JSON"},
      {"POST", "/api/users/login", "not json", {}, 400, "Ongeldige JSON in het verzoek",
       "BAD_JSON"},
      {"POST", "/api/users/login", "[1, 2]", {}, 400, "Het verzoek moet een JSON-object zijn",
       "BAD_JSON"},
      {"GET", "/api/users/me", "", {}, 401, "Niet ingelogd", "UNAUTHORIZED"},
      {"GET", "/api/users/me", "", bearer("made-up"), 401, "Niet ingelogd", "UNAUTHORIZED"},
      {"GET", "/api/users/me", "", {{"Cookie", "tarvel_session=made-up"}}, 401, "Niet ingelogd",
       "UNAUTHORIZED"},
      {"GET", "/api/auth/connections", "", {}, 401, "Niet ingelogd", "UNAUTHORIZED"},
      {"POST", "/api/users/set-password", "{\"password\":\"long-enough\"}", {}, 401,
       "Niet ingelogd", "UNAUTHORIZED"},
      {"DELETE", "/api/health", "", {}, 405, "Methode niet toegestaan", "METHOD_NOT_ALLOWED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
    auto res = svc.send(c.method, c.path, c.body, c.headers);
    EXPECT_EQ(res.status, c.status);
    EXPECT_EQ(res.header("Content-Type"), "application/json; charset=utf-8");
    // Tested before parsing, because accept returns false on bad JSON where parsing would throw.
    ASSERT_TRUE(json::accept(res.body)) << res.body;
    EXPECT_EQ(res.parsed(), (json{{"error", c.error}, {"code", c.code}}));
  }
}

TEST(Contract, EmptyBodyCountsAsEmptyObject) {
  TestService svc;
  // Reaches the handler's own check instead of failing as JSON.
  auto login = svc.send("POST", "/api/users/login", "");
  EXPECT_EQ(login.status, 400);
  // Asking for the address shows that the empty body got past the JSON check.
  EXPECT_EQ(login.parsed()["error"], "Vul je e-mailadres in.");
  // Spaces and line ends are no valid JSON either, so they have to be treated like an empty body.
  auto whitespace = svc.send("POST", "/api/users/login", " \r\n ");
  EXPECT_EQ(whitespace.parsed()["error"], "Vul je e-mailadres in.");
  // No token is sent, and signing out still succeeds.
  auto logout = svc.send("POST", "/api/users/logout", "");
  EXPECT_EQ(logout.status, 200);
  EXPECT_EQ(logout.parsed(), (json{{"ok", true}}));
}

TEST(Contract, CorsOnlyForAllowedOrigins) {
  TestService svc;
  struct Case {
    std::string origin;
    bool allowed;
  };
  // An origin is scheme, host and port together, so the same host one port higher is a different
  // one. The word "null" is what browsers send for an origin they will not name, and it must not
  // match anything.
  const std::vector<Case> cases = {
      {svc.origin(), true},
      {"http://127.0.0.1:" + std::to_string(svc.port()), true},
      {"http://localhost:5175", false},  // the development server only with its flag
      {"tarvel-app://app", true},
      {"http://localhost:" + std::to_string(svc.port() + 1), false},
      {"http://evil.example", false},
      {"null", false},
  };
  const Headers preflightAsk = {{"Access-Control-Request-Method", "POST"},
                                {"Access-Control-Request-Headers", "authorization,content-type"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    // A copy, so that one case's Origin does not pile up on the next.
    Headers headers = preflightAsk;
    headers.emplace_back("Origin", c.origin);
    auto preflight = svc.send("OPTIONS", "/api/users/login", "", headers);
    // A refused origin gets 204 as well; the refusal lies in the absent headers, and the browser
    // acts on that.
    EXPECT_EQ(preflight.status, 204);
    // The answer depends on the origin, so a cache must keep answers to different origins apart.
    // This holds for refused origins too.
    EXPECT_EQ(preflight.header("Vary"), "Origin");
    auto get = svc.get("/api/health", {{"Origin", c.origin}});
    EXPECT_EQ(get.status, 200);
    if (c.allowed) {
      for (const auto* res : {&preflight, &get}) {
        // The origin is repeated literally because browsers do not accept "*" together with
        // credentials.
        EXPECT_EQ(res->header("Access-Control-Allow-Origin"), c.origin);
        EXPECT_EQ(res->header("Access-Control-Allow-Credentials"), "true");
      }
      EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
      auto allowHeaders = preflight.header("Access-Control-Allow-Headers");
      // Without both names in the list, a browser holds back a request that carries a bearer token
      // or a JSON content type.
      EXPECT_NE(allowHeaders.find("Authorization"), std::string::npos);
      EXPECT_NE(allowHeaders.find("Content-Type"), std::string::npos);
    } else {
      for (const auto* res : {&preflight, &get}) {
        // The headers must be absent altogether; comparing with an empty text would not tell
        // absent from empty.
        EXPECT_FALSE(res->hasHeader("Access-Control-Allow-Origin"));
        EXPECT_FALSE(res->hasHeader("Access-Control-Allow-Credentials"));
        EXPECT_FALSE(res->hasHeader("Access-Control-Allow-Methods"));
      }
    }
  }
}

TEST(Contract, ErrorsKeepCorsSoTheInterfaceCanReadThem) {
  TestService svc;
  auto res = svc.get("/api/users/me", {{"Origin", "tarvel-app://app"}});
  EXPECT_EQ(res.status, 401);
  // Without this header a browser hides the answer from the page, and the 401 would look like a
  // failed connection.
  EXPECT_EQ(res.header("Access-Control-Allow-Origin"), "tarvel-app://app");
}

TEST(Contract, HandlerFailureAnswers500AndServiceKeepsRunning) {
  TestService svc;
  // The account is made while the store is still whole, since the failing request needs its token.
  std::string token = svc.registerUser("broken@example.nl");
  // Damage the store behind the service's back, so the handler's query throws.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((svc.dataDir() / "tarvel.sqlite3").c_str(), &db), SQLITE_OK);
  // Also proves that the right file was opened: sqlite3_open creates an empty file for a wrong
  // name, and there the drop would fail.
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE connections", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  auto res = svc.get("/api/auth/connections", bearer(token));
  EXPECT_EQ(res.status, 500);
  ASSERT_TRUE(json::accept(res.body));
  EXPECT_TRUE(res.parsed()["error"].is_string());
  // A second request shows that the exception ended one answer and not the service.
  EXPECT_EQ(svc.get("/api/health").status, 200);
}

}  // namespace
}  // namespace tarvel::ls::test
