// The OAuth stand-in over HTTP: start tickets, the start page and its form, the return address.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

json connections(TestService& svc, const std::string& token) {
  return svc.get("/api/auth/connections", bearer(token)).parsed()["items"];
}

TEST(OAuth, StatusReportsBothProviders) {
  TestService svc;
  auto res = svc.get("/api/auth/oauth-status");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.parsed(), (json{{"gmail", true}, {"outlook", true}}));
}

TEST(OAuth, TicketLeadsThroughTheStandInBackToTheInterface) {
  // The development server stands in for an interface on another origin.
  TestService svc([](Config& c) { c.allowDevOrigin = true; });
  auto reg = svc.post("/api/users/register", {{"email", "ann@example.nl"},
                                              {"password", "geheim-123"},
                                              {"displayName", "<script>alert(1)</script> & Ann"}});
  std::string token = reg.parsed()["token"];

  // The interface asks from the development server; the ticket remembers that page.
  auto issued =
      svc.post("/api/auth/gmail/start-ticket", json::object(),
               {{"Authorization", "Bearer " + token}, {"Origin", "http://localhost:5175"}});
  ASSERT_EQ(issued.status, 200) << issued.body;
  std::string ticket = issued.parsed()["ticket"];
  EXPECT_EQ(issued.parsed()["url"], "/api/auth/gmail/start?ticket=" + ticket);
  EXPECT_TRUE(issued.parsed()["expiresAt"].is_string());

  // A look at the headers leaves the ticket for the real page load.
  EXPECT_EQ(svc.send("HEAD", "/api/auth/gmail/start?months=24&ticket=" + ticket, "").status, 200);
  // The top-level page load carries no bearer header and no cookie.
  auto page = svc.get("/api/auth/gmail/start?months=24&ticket=" + ticket);
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  for (const char* part :
       {"lokale testservice", "voorbeeldmailbox", "Google", "Doorgaan", "24 maanden",
        "&lt;script&gt;alert(1)&lt;/script&gt; &amp; Ann", "href=\"http://localhost:5175/\""}) {
    EXPECT_TRUE(contains(page.body, part)) << part;
  }
  EXPECT_FALSE(contains(page.body, "<script>"));
  EXPECT_FALSE(contains(page.body, ticket));
  auto csp = page.header("Content-Security-Policy");
  EXPECT_TRUE(contains(csp, "default-src 'none'"));
  EXPECT_TRUE(contains(csp, "form-action 'self' http://localhost:5175;"));
  EXPECT_TRUE(contains(csp, "frame-ancestors 'none'"));
  // The ticket in the page's address never reaches another site; the page's own form names its
  // origin, as state-changing requests must.
  EXPECT_EQ(page.header("Referrer-Policy"), "same-origin");
  std::string state = formState(page.body);
  ASSERT_FALSE(state.empty());

  // A ticket is good for one page load.
  auto again = svc.get("/api/auth/gmail/start?months=24&ticket=" + ticket);
  EXPECT_EQ(again.status, 401);
  EXPECT_TRUE(contains(again.body, "verlopen of al gebruikt"));
  EXPECT_EQ(formState(again.body), "");

  auto done = submitStart(svc, "gmail", state);
  ASSERT_EQ(done.status, 303) << done.body;
  auto items = connections(svc, token);
  ASSERT_EQ(items.size(), 1u);
  std::string id = items[0]["id"];
  EXPECT_EQ(done.header("Location"),
            "http://localhost:5175/?mail_connected=1&provider=gmail&connectionId=" + id);
  EXPECT_EQ(items[0]["provider"], "gmail");
  EXPECT_EQ(items[0]["email"], "ann@example.nl");
  EXPECT_EQ(items[0]["hasCalendarScope"], true);

  // The form's state is single-use too: a second press connects nothing more.
  auto replay = submitStart(svc, "gmail", state);
  EXPECT_EQ(replay.status, 401);
  EXPECT_TRUE(contains(replay.body, "verlopen of al gebruikt"));
  EXPECT_EQ(connections(svc, token).size(), 1u);
}

TEST(OAuth, TheChooserConnectsASecondMailboxOfTheSameKind) {
  std::string shown;
  TestService svc([&](Config& c) { c.console = [&](const std::string& line) { shown = line; }; });
  std::string token = svc.registerUser("ann@example.nl");
  auto startPage = [&] {
    auto page = svc.get("/api/auth/gmail/start?months=0", bearer(token));
    EXPECT_TRUE(contains(page.body, "name=\"email\" required value=\"ann@example.nl\""));
    return formState(page.body);
  };
  ASSERT_EQ(submitStart(svc, "gmail", startPage()).status, 303);

  // A typo is refused before the page's state is spent: the same form can be sent again.
  std::string state = startPage();
  auto typo = submitStart(svc, "gmail", state, "&email=werk-example.nl");
  EXPECT_EQ(typo.status, 400);
  EXPECT_TRUE(contains(typo.body, "geldig mailboxadres"));
  // Another address than the account's asks for the code the console shows.
  auto ask = submitStart(svc, "gmail", state, "&email=ann%40werk.nl");
  ASSERT_EQ(ask.status, 200);
  std::string code = shown.substr(shown.find(": ") + 2, 6);
  ASSERT_EQ(submitStart(svc, "gmail", formState(ask.body), "&email=ann%40werk.nl&code=" + code).status,
            303);
  // The same address again reconnects that mailbox instead of adding a third.
  ASSERT_EQ(submitStart(svc, "gmail", startPage(), "&email=ann%40werk.nl").status, 303);

  // Connected in the same instant, so in no particular order.
  std::set<std::string> mailboxes;
  for (const auto& item : connections(svc, token))
    mailboxes.insert(item["provider"].get<std::string>() + ":" + item["email"].get<std::string>());
  EXPECT_EQ(mailboxes, (std::set<std::string>{"gmail:ann@example.nl", "gmail:ann@werk.nl"}));
}

TEST(OAuth, TicketsExpireAfterTwoMinutesAndServeOneProvider) {
  TestService svc;
  std::string token = svc.registerUser("ticket@example.nl");
  struct Case {
    std::string issuedFor, usedAt;
    std::int64_t waitMs;
    int status;
  };
  const std::vector<Case> cases = {
      {"gmail", "gmail", 119'999, 200},
      {"outlook", "outlook", 0, 200},
      {"gmail", "gmail", 120'000, 401},
      {"gmail", "outlook", 0, 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.issuedFor + " at " + c.usedAt + " after " + std::to_string(c.waitMs));
    auto issued =
        svc.post("/api/auth/" + c.issuedFor + "/start-ticket", json::object(), bearer(token));
    ASSERT_EQ(issued.status, 200);
    svc.clock().advance(c.waitMs);
    auto page = svc.get("/api/auth/" + c.usedAt +
                        "/start?months=6&ticket=" + issued.parsed()["ticket"].get<std::string>());
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(formState(page.body).empty(), c.status != 200);
  }
  // Tickets need a signed-in caller.
  EXPECT_EQ(svc.post("/api/auth/gmail/start-ticket", json::object()).status, 401);
  EXPECT_EQ(svc.post("/api/auth/yahoo/start-ticket", json::object(), bearer(token)).status, 404);
}

TEST(OAuth, StartNeedsASignedInBrowserAndItsOwnState) {
  TestService svc;
  auto reg =
      svc.post("/api/users/register", {{"email", "cookie@example.nl"}, {"password", "geheim-123"}});
  std::string cookie = "tarvel_session=" + *reg.cookie("tarvel_session");
  std::string token = reg.parsed()["token"];

  auto anonymous = svc.get("/api/auth/gmail/start?months=12");
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_TRUE(contains(anonymous.body, "niet ingelogd"));
  EXPECT_EQ(svc.get("/api/auth/yahoo/start?months=12", {{"Cookie", cookie}}).status, 404);
  for (const char* months : {"37", "-1", "twelve", ""}) {
    SCOPED_TRACE(months);
    auto bad = svc.get(std::string("/api/auth/gmail/start?months=") + months, {{"Cookie", cookie}});
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(contains(bad.body, "0 tot 36 maanden"));
  }

  // A browser signed in with its cookie needs no ticket.
  auto page = svc.get("/api/auth/outlook/start?months=0", {{"Cookie", cookie}});
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_TRUE(contains(page.body, "Microsoft"));
  EXPECT_TRUE(contains(page.body, "Schoon"));

  // Another page cannot press the button for the user: without the page's state nothing happens.
  for (const std::string& body :
       {std::string(""), std::string("state=made-up"), "state=" + formState(page.body) + "x"}) {
    SCOPED_TRACE(body);
    auto forged =
        svc.send("POST", "/api/auth/outlook/start", body,
                 {{"Content-Type", "application/x-www-form-urlencoded"}, {"Cookie", cookie}});
    EXPECT_EQ(forged.status, 401);
    EXPECT_FALSE(forged.hasHeader("Location"));
  }
  // A state is bound to its provider.
  EXPECT_EQ(submitStart(svc, "gmail", formState(page.body)).status, 401);
  EXPECT_EQ(connections(svc, token).size(), 0u);
  EXPECT_EQ(submitStart(svc, "outlook", formState(page.body)).status, 303);
  EXPECT_EQ(connections(svc, token).size(), 1u);
}

TEST(OAuth, ReturnsOnlyToTheInterfacesOwnAddresses) {
  // The development server stands in for an interface on another origin.
  TestService svc([](Config& c) { c.allowDevOrigin = true; });
  std::string token = svc.registerUser("return@example.nl");
  const std::string own = svc.origin();
  const std::string loopback = "http://127.0.0.1:" + std::to_string(svc.port());
  struct Case {
    std::string returnTo;  // "" = not named
    std::string referer;
    std::string expected;  // the address before the added parameters; "" = refused
  };
  const std::vector<Case> cases = {
      // This client reaches the service as 127.0.0.1, so that is its own address.
      {"", "", loopback + "/"},
      {"", own + "/?view=sent", own + "/?view=sent&"},
      {"", "http://evil.example/", loopback + "/"},
      {"http://localhost:5175/inbox?view=trash#top", "", "http://localhost:5175/inbox?view=trash&"},
      {"http://LOCALHOST:5175", "", "http://localhost:5175/"},
      {own + "/?mail_connected=1&provider=outlook&connectionId=old&x=1", "", own + "/?x=1&"},
      {"http://evil.example/", "", ""},
      {"https://localhost:5175/", "", ""},
      {"http://localhost:5175@evil.example/", "", ""},
      {"http://localhost:5175\\@evil.example/", "", ""},
      {"//evil.example/", "", ""},
      {"javascript:alert(1)", "", ""},
      {"tarvel-app://app/", "", ""},
      {own + "/api/users/me", "", ""},
      // The address the browser will really ask for is the one checked and used.
      {own + "/a/./b/../?view=sent", "", own + "/a/?view=sent&"},
      {own + "/\"><script>", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("returnTo=" + c.returnTo + " referer=" + c.referer);
    std::string path = "/api/auth/gmail/start?months=6";
    if (!c.returnTo.empty()) path += "&returnTo=" + urlEncode(c.returnTo);
    Headers headers = bearer(token);
    if (!c.referer.empty()) headers.emplace_back("Referer", c.referer);
    auto page = svc.get(path, headers);
    if (c.expected.empty()) {
      EXPECT_EQ(page.status, 400);
      EXPECT_TRUE(contains(page.body, "terugkeeradres is niet toegestaan"));
      EXPECT_EQ(formState(page.body), "");
      continue;
    }
    ASSERT_EQ(page.status, 200) << page.body;
    auto done = submitStart(svc, "gmail", formState(page.body));
    ASSERT_EQ(done.status, 303);
    std::string location = done.header("Location");
    std::string id = queryParam(location, "connectionId");
    std::string suffix = std::string(c.expected.back() == '&' ? "" : "?") +
                         "mail_connected=1&provider=gmail&connectionId=" + id;
    std::string fragment = c.returnTo.find('#') != std::string::npos ? "#top" : "";
    EXPECT_EQ(location, c.expected + suffix + fragment);
  }
  auto refused = svc.post("/api/auth/gmail/start-ticket", {{"returnTo", "http://evil.example/"}},
                          bearer(token));
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.parsed()["code"], "RETURN_NOT_ALLOWED");
}

}  // namespace
}  // namespace tarvel::ls::test
