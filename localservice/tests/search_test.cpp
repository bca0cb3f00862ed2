// Search in the query language over real HTTP and SQLite: an empty mailbox with three known sent
// mails, and a table of queries with the subjects each must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

struct Box {
  TestService& svc;
  std::string token;
  std::string connectionId;

  Headers headers() const {
    return {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  }
  json send(const json& to, const std::string& subject, const std::string& body,
            bool withFile = false) {
    json mail = {{"to", to}, {"subject", subject}, {"bodyText", body}, {"bodyHtml", ""}};
    if (withFile) {
      mail["attachments"] = {{{"filename", "notitie.txt"}, {"mimeType", "text/plain"},
                              {"contentBase64", "a2FzdG1vZGVs"}}};  // "kastmodel"
    }
    auto r = svc.post("/api/mail/send?provider=gmail&connectionId=" + connectionId, mail, headers());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.parsed();
  }
  std::set<std::string> subjects(const std::string& q, bool deep = false) {
    auto r = deep ? svc.post("/api/mail/threads/search/deep", {{"q", q}, {"connectionId", connectionId}},
                             headers())
                  : svc.get("/api/mail/threads/search?provider=gmail&connectionId=" + connectionId +
                                "&q=" + urlEncode(q),
                            headers());
    EXPECT_EQ(r.status, 200) << q << ": " << r.body;
    std::set<std::string> out;
    for (const auto& t : r.parsed()) out.insert(t["subject"].get<std::string>());
    return out;
  }
};

TEST(ServiceSearch, HonoursTheQueryLanguage) {
  TestService svc;
  std::string token = svc.registerUser("zoeker@example.nl");
  Box box{svc, token, svc.connectMailbox(token, "gmail", 0)};
  const std::string A = "Offerte dakrenovatie", B = "Planning Q3", C = "Factuur 2026-031";
  box.send({{{"email", "piet@bouw.nl"}, {"name", "Piet Smit"}}}, A, "Zie de bijlage: 50% korting",
           true);
  box.send({{{"email", "eva@acme.nl"}, {"name", "Éva Kovács"}}}, B, "Vergadering over plan b");
  json c = box.send({{{"email", "jan@acme.nl"}}}, C, "Betaal met 100_procent zekerheid");
  auto labelled = svc.post("/api/mail/messages/" + urlEncode(c["id"]) + "/labels",
                           {{"add", {"klanten/acme"}}, {"remove", json::array()}}, box.headers());
  ASSERT_EQ(labelled.status, 200) << labelled.body;

  using S = std::set<std::string>;
  struct Row {
    const char* query;
    S found;
  };
  const std::vector<Row> rows = {
      {"offerte", {A}},
      {"OFFERTE korting", {A}},
      {"to:piet", {A}},
      {"to:ÉVA", {B}},  // letter case beyond ASCII
      {"-to:piet", {B, C}},
      {"NOT to:piet", {B, C}},
      {"subject:planning", {B}},
      {"subject:vergadering", {}},
      {"body:vergadering", {B}},
      {"\"over plan b\"", {B}},
      {"\"plan over\"", {}},
      {"has:attachment", {A}},
      {"-has:attachment", {B, C}},
      {"label:klanten", {C}},
      {"label:klant", {}},
      {"-label:klanten/acme", {A, B}},
      {"from:zoeker", {A, B, C}},
      {"from:piet", {}},
      {"after:1d", {A, B, C}},
      {"before:1d", {}},
      {"is:unread", {}},
      {"to:piet OR subject:factuur", {A, C}},
      {"foo:bar", {}},  // an unknown key is a word
      {"50%", {A}},     // wildcards are taken literally
      {"100_procent", {C}},
      {"' OR 1=1 --", {}},
      {"label:\"x' OR '1'='1\"", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(box.subjects(r.query), r.found) << r.query;

  // Deep search reads the text of attachments once it has been taken out.
  EXPECT_EQ(box.subjects("kastmodel", true), S{});
  auto backfill = svc.post("/api/mail/attachments/backfill-text",
                           {{"connectionId", box.connectionId}, {"limit", 10}}, box.headers());
  EXPECT_EQ(backfill.parsed()["extracted"], 1);
  EXPECT_EQ(box.subjects("kastmodel -planning", true), S{A});
  EXPECT_EQ(box.subjects("kastmodel", false), S{});
  EXPECT_EQ(box.subjects("k", true), S{});  // one character asks nothing
}

}  // namespace
}  // namespace tarvel::ls::test
