// Hostile and malformed requests: each is refused with its status and code, and the service
// keeps answering afterwards.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

std::string post(const std::string& path, const std::string& body,
                 const std::string& headerLines = "Content-Type: application/json\r\n") {
  return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\n" + headerLines +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string nested(size_t depth) {
  return "{\"email\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(RequestLimits, HostileRequestsAreRefusedAndTheServiceKeepsAnswering) {
  TestService svc;
  const std::string json = "Content-Type: application/json\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    std::string name;
    std::string request;
    int status;
    std::string code;  // "" when the answer is not a JSON error of the pipeline
  };
  const std::vector<Case> cases = {
      {"chunked body, never read whole",
       "POST /api/users/login HTTP/1.1\r\nHost: localhost\r\n" + json +
           "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"email\":\"a@b.nl\r\n",
       400, "BAD_REQUEST"},
      {"body over 1 MiB, refused from its length",
       "POST /api/users/login HTTP/1.1\r\nHost: localhost\r\n" + json +
           "Content-Length: 209715200\r\n\r\n{\"email\":",
       413, "TOO_LARGE"},
      // Only a send may carry attachments; every other route keeps the small limit.
      {"body of 2 MiB on a route that is not a send",
       "POST /api/users/login HTTP/1.1\r\nHost: localhost\r\n" + json +
           "Content-Length: 2097152\r\n\r\n{\"email\":",
       413, "TOO_LARGE"},
      {"nesting of 64 reaches the handler", post("/api/users/login", nested(64)), 400,
       "INVALID_INPUT"},
      {"nesting of 65 is refused", post("/api/users/login", nested(65)), 400, "BAD_JSON"},
      {"16 KiB of [", post("/api/users/login", std::string(16384, '[')), 400, "BAD_JSON"},
      {"brackets inside a string do not count",
       post("/api/users/login", "{\"email\":\"" + std::string(100, '[') + "\"}"), 400,
       "INVALID_INPUT"},
      {"form body on a JSON route", post("/api/users/login", "email=a%40b.nl&password=x", form),
       415, "UNSUPPORTED_MEDIA_TYPE"},
      {"text/plain body (a cross-site form can send it)",
       post("/api/users/login", "{\"email\":\"a@b.nl\"}", "Content-Type: text/plain\r\n"), 415,
       "UNSUPPORTED_MEDIA_TYPE"},
      {"no content type", post("/api/users/login", "{}", ""), 415, "UNSUPPORTED_MEDIA_TYPE"},
      {"json with parameters is json",
       post("/api/users/login", "{}", "Content-Type: Application/JSON; charset=utf-8\r\n"), 400,
       "INVALID_INPUT"},
      {"invalid UTF-8 in JSON", post("/api/users/login", "{\"email\":\"\xff\xfe@b.nl\"}"), 400,
       "BAD_ENCODING"},
      {"overlong UTF-8 in JSON", post("/api/users/login", "{\"email\":\"\xc0\xaf\"}"), 400,
       "BAD_ENCODING"},
      {"invalid UTF-8 in a form", post("/api/auth/gmail/start", "state=%ff%fe", form), 400,
       "BAD_ENCODING"},
      {"the start page's form keeps its form body",
       post("/api/auth/gmail/start", "state=spent", form), 401, ""},
      {"sign-in from another site",
       post("/api/users/login", "{}", json + "Origin: http://evil.example\r\n"), 403,
       "FORBIDDEN_ORIGIN"},
      {"registration from an opaque origin",
       post("/api/users/register", "{}", json + "Origin: null\r\n"), 403, "FORBIDDEN_ORIGIN"},
      {"a foreign origin may not sign out either",
       post("/api/users/logout", "", "Origin: http://evil.example\r\n"), 403, "FORBIDDEN_ORIGIN"},
      {"the development server is not allowed by default",
       post("/api/users/login", "{}", json + "Origin: http://localhost:5175\r\n"), 403,
       "FORBIDDEN_ORIGIN"},
      {"the interface's own origin",
       post("/api/users/login", "{}", json + "Origin: " + svc.origin() + "\r\n"), 400,
       "INVALID_INPUT"},
      {"reading from another site changes nothing and is answered",
       "GET /api/health HTTP/1.1\r\nHost: localhost\r\nOrigin: http://evil.example\r\n\r\n", 200,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = rawRequest(svc.port(), c.request);
    EXPECT_EQ(res.status, c.status) << res.body;
    if (!c.code.empty()) {
      ASSERT_TRUE(json::accept(res.body)) << res.body;
      EXPECT_EQ(res.parsed()["code"], c.code);
      EXPECT_TRUE(res.parsed()["error"].is_string());
    }
    EXPECT_EQ(svc.get("/api/health").status, 200);
  }
}

TEST(RequestLimits, TheDevelopmentOriginOnlyWithItsFlag) {
  TestService svc([](Config& c) { c.allowDevOrigin = true; });
  auto res = svc.post("/api/users/login", json::object(), {{"Origin", "http://localhost:5175"}});
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.parsed()["code"], "INVALID_INPUT");
  EXPECT_EQ(res.header("Access-Control-Allow-Origin"), "http://localhost:5175");
}

TEST(RequestLimits, TheLogShowsControlCharactersEscaped) {
  std::ostringstream log;
  auto* previous = std::cerr.rdbuf(log.rdbuf());
  {
    TestService svc([](Config& c) { c.logRequests = true; });
    svc.get("/api/x%0aGET%20/api/forged%20200%0d");
  }
  std::cerr.rdbuf(previous);
  EXPECT_NE(log.str().find("GET /api/x\\x0aGET /api/forged 200\\x0d 404\n"), std::string::npos)
      << log.str();
  EXPECT_EQ(log.str().find("\nGET /api/forged"), std::string::npos);
}

TEST(RequestLimits, TheSessionCookieIsSecureBehindAnHttpsAddress) {
  struct Case {
    std::string publicUrl;
    bool secure;
  };
  for (const Case& c : {Case{"", false}, Case{"https://mail.example.nl", true},
                        Case{"http://intern.example.nl:8080", false}}) {
    SCOPED_TRACE(c.publicUrl);
    TestService svc([&](Config& config) { config.publicUrl = c.publicUrl; });
    Headers headers;
    // The public address is the interface's origin there.
    if (!c.publicUrl.empty()) headers.emplace_back("Origin", c.publicUrl);
    auto res = svc.post("/api/users/register",
                        {{"email", "cookie@example.nl"}, {"password", "geheim-123"}}, headers);
    ASSERT_EQ(res.status, 201) << res.body;
    std::string cookie = res.header("Set-Cookie");
    EXPECT_EQ(cookie.find("; Secure") != std::string::npos, c.secure) << cookie;
  }
}

}  // namespace
}  // namespace tarvel::ls::test
