// The rules around a send: many recipients, send later, failure notices, kept drafts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/send/flow.hpp"

using namespace tarvel::send;

// The to and cc counts are added before the comparison: 2 + 2 = 4 gives no warning, 3 + 2 = 5
// does. With the third argument false, the same five addresses pass without one.
TEST(SendFlow, ReplyAllWarningAboveFourAddresses) {
  EXPECT_FALSE(replyAllWarning(2, 2, true, Language::Dutch));
  EXPECT_FALSE(replyAllWarning(3, 2, false, Language::Dutch));
  EXPECT_EQ(replyAllWarning(3, 2, true, Language::Dutch),
            "Je verstuurt naar 5 ontvangers (3 aan + 2 cc).\n\nWeet je zeker dat je naar iedereen "
            "wilt antwoorden?");
  // Five addresses in one field count as much as a mix, and the zero for cc is still printed.
  EXPECT_EQ(replyAllWarning(5, 0, true, Language::English),
            "You are sending to 5 recipients (5 to + 0 cc).\n\nAre you sure you want to reply to everyone?");
}

TEST(SendFlow, LaterPlan) {
  // A fixed clock in milliseconds, so the plan depends on the row's offset alone.
  const std::int64_t now = 1'800'000'000'000;
  const std::int64_t hour = 3'600'000;
  struct Row {
    // Milliseconds from now to the chosen time; negative means that it has already passed.
    std::int64_t ahead;
    LaterPlan::Kind kind;
    std::int64_t delay;
    std::int64_t notice;
  };
  // Up to and including 1000 ms ahead the mail goes now, and 1001 ms is the first delay that is
  // kept. The notice lasts as long as the delay but at most 28000 ms, so two hours still gives
  // 28000. Exactly seven days is accepted, eight days is refused with both times at zero.
  const std::vector<Row> rows = {
      {-5000, LaterPlan::Kind::Now, 0, 0},
      {1000, LaterPlan::Kind::Now, 0, 0},
      {1001, LaterPlan::Kind::Later, 1001, 1001},
      {2 * hour, LaterPlan::Kind::Later, 2 * hour, 28000},
      {7 * 24 * hour, LaterPlan::Kind::Later, 7 * 24 * hour, 28000},
      {8 * 24 * hour, LaterPlan::Kind::Refused, 0, 0},
  };
  for (const auto& row : rows) {
    const auto plan = planLater(now, now + row.ahead);
    EXPECT_EQ(plan.kind, row.kind) << row.ahead;
    EXPECT_EQ(plan.delayMs, row.delay) << row.ahead;
    EXPECT_EQ(plan.noticeMs, row.notice) << row.ahead;
  }
}

TEST(SendFlow, FailureNoticeSaysWhetherTheDraftWasKept) {
  // The leading space joins this sentence to the message before it, which is why the rows can
  // simply append it.
  const std::string kept = " Concept staat in Concepten — niets verloren.";
  const std::string lost =
      " Het concept kon niet worden bewaard — kies Probeer opnieuw voordat je Tarvel sluit.";
  struct Row {
    std::string error;
    bool saved;
    std::string notice;
  };
  // Three fetch failure texts become one connection message, which mentions the kept draft just
  // when it was saved. The Microsoft and Graph texts pass unchanged; the others get a prefix. An
  // empty error falls back to the prefix wording itself, hence the doubled phrase, and 250
  // characters are cut to 200 before the tail is added.
  const std::vector<Row> rows = {
      {"Failed to fetch", true, "Verbinding verbroken (vaak bij grote bijlagen) — concept bewaard" + kept},
      {"NetworkError when attempting to fetch resource.", false,
       "Verbinding verbroken (vaak bij grote bijlagen)" + lost},
      {"Load failed", true, "Verbinding verbroken (vaak bij grote bijlagen) — concept bewaard" + kept},
      {"Microsoft beperkt het aantal verzoeken", true, "Microsoft beperkt het aantal verzoeken" + kept},
      {"Graph error (429)", true, "Graph error (429)" + kept},
      {"", true, "Verzenden mislukt: Verzenden mislukt" + kept},
      {"Ontvanger geweigerd", false, "Verzenden mislukt: Ontvanger geweigerd" + lost},
      {std::string(250, 'e'), true, "Verzenden mislukt: " + std::string(200, 'e') + kept},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failureNotice(row.error, row.saved, Language::Dutch), row.notice) << row.error;
  }
  EXPECT_EQ(failureNotice("Failed to fetch", true, Language::English),
            "Connection lost (often with large attachments) — draft kept The draft is in Drafts — "
            "nothing lost.");
}

TEST(SendFlow, KeptDraftsEscapeAndScheduleAndModalSkipsEmpty) {
  KeptDraft d;
  d.id = "r1";
  d.accountId = "acc";
  d.inReplyToMailId = "gmail:c1:m9";
  d.to = {{{"email", "a@example.nl"}}};
  d.subject = "Plan";
  // Blanks at both ends and the last line break have to go, while the CRLF inside stays in the
  // text and becomes a single br in the HTML.
  d.bodyText = "  a < b & c\r\nregel 2 \n";
  d.savedAt = "2026-12-15T09:00:00.000Z";
  auto draft = keptDraft(d);
  EXPECT_EQ(draft["bodyText"], "a < b & c\r\nregel 2");
  EXPECT_EQ(draft["bodyHtml"], "<p>a &lt; b &amp; c<br>regel 2</p>");
  EXPECT_EQ(draft["status"], "editing");
  // The key is present with null when nothing is scheduled, and the status follows from that.
  EXPECT_EQ(draft["scheduledAt"], nullptr);
  EXPECT_EQ(draft["source"], "user");
  // A field that was not filled in comes out as an empty array, not as null.
  EXPECT_EQ(draft["bcc"], nlohmann::json::array());

  // A blank body gives empty HTML instead of an empty paragraph, and a set time alone turns the
  // status into scheduled.
  d.bodyText = " ";
  d.scheduledAt = "2026-12-15T11:00:00.000Z";
  draft = keptDraft(d);
  EXPECT_EQ(draft["bodyHtml"], "");
  EXPECT_EQ(draft["status"], "scheduled");
  EXPECT_EQ(draft["scheduledAt"], "2026-12-15T11:00:00.000Z");

  ModalDraft m;
  m.id = "d1";
  m.savedAt = d.savedAt;
  m.toText = "  ";
  m.subject = " ";
  // Spaces alone count as empty, so there is nothing worth keeping and no draft comes back.
  EXPECT_FALSE(modalDraft(m));
  // Recipients alone are enough for a draft. The field is split at the comma, and the addresses
  // are trimmed and put in lower case.
  m.toText = "Anna@Example.nl, bob@x.nl";
  const auto saved = modalDraft(m);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["to"], (nlohmann::json{{{"email", "anna@example.nl"}}, {{"email", "bob@x.nl"}}}));
  // The blank subject is replaced by a placeholder once there is a draft to keep.
  EXPECT_EQ((*saved)["subject"], "(geen onderwerp)");
  EXPECT_EQ((*saved)["bodyHtml"], "");
}
