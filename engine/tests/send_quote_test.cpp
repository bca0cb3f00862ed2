// Quoted history for new recipients and forwarded originals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/send/quote.hpp"

using namespace tarvel::send;

namespace {

// Resumes after each hit, so hits do not overlap; the part must not be empty or the loop would not
// end.
std::size_t count(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}

// A thread between me and A: A writes on even minutes, I answer on odd ones.
std::vector<Earlier> thread(int n, std::size_t bodyLength = 20) {
  // Messages run from oldest to newest and carry ids m0, m1 and so on, so a test can tell from the
  // minute in a date which message it sees.
  std::vector<Earlier> out;
  for (int i = 0; i < n; ++i) {
    const bool mine = i % 2 == 1;
    char at[32];
    // The minute is padded to two digits to keep the timestamp well formed, which holds for up to
    // 60 messages. Times are in UTC; the tests expect them one hour later, as 10:MM, which is
    // Dutch winter time.
    std::snprintf(at, sizeof at, "2026-12-15T09:%02d:00.000Z", i);
    out.push_back({"m" + std::to_string(i),
                   mine ? Person{"ik@tarvel.nl", "Ik"} : Person{"a@example.nl", "Anna"},
                   {mine ? "a@example.nl" : "ik@tarvel.nl"},
                   {},
                   at,
                   "Plan",
                   "  " + std::string(bodyLength, 'x') + " body" + std::to_string(i) + "  ",
                   ""});
  }
  return out;
}

HistoryInput input(std::vector<std::string> recipients, std::vector<Earlier> messages) {
  HistoryInput in;
  in.body = "Zie hieronder.";
  // Written in another case than the thread's address on purpose: recognising my own messages must
  // not depend on case.
  in.self = {"IK@tarvel.nl"};
  in.recipients = std::move(recipients);
  in.thread = std::move(messages);
  return in;
}

}  // namespace

TEST(SendHistory, AddedOnlyForNewRecipients) {
  struct Row {
    std::vector<std::string> recipients;
    bool added;
  };
  // Anna wrote in the thread, so she is known, also with capitals and a trailing space. One
  // unknown address among the recipients is enough to add the history.
  const std::vector<Row> rows = {
      {{"a@example.nl"}, false},
      {{"A@Example.NL "}, false},
      {{"a@example.nl", "b@example.nl"}, true},
      // My own address is not "in the thread" for this rule.
      {{"ik@tarvel.nl"}, true},
  };
  for (const auto& row : rows) {
    auto in = input(row.recipients, thread(3));
    in.outlook = true;
    const auto out = withHistory(in);
    EXPECT_EQ(out.added, row.added) << row.recipients.front();
    // With the outlook flag set, the reply quote is to be replaced exactly when the history was
    // added, as otherwise the mail would hold the thread twice.
    EXPECT_EQ(out.replaceReplyQuote, row.added);
    // When nothing is added, the body has to come back unchanged.
    EXPECT_EQ(out.body == in.body, !row.added);
  }
}

TEST(SendHistory, TwelveNewestFirstBodiesCutAt8000) {
  // 20 messages, bodies of 9000 characters; the anchor is the latest of A's (m18).
  auto in = input({"b@example.nl"}, thread(20, 9000));
  const auto out = withHistory(in);
  ASSERT_TRUE(out.added);
  // The typed text stays in front, followed by one heading for the whole history.
  EXPECT_EQ(out.body.rfind("Zie hieronder.\n\n---------- Eerdere berichten ----------\n\n", 0), 0u);
  EXPECT_EQ(count(out.body, "---------- Doorgestuurd bericht ----------"), 12u);
  // Newest first, up to and including the anchor: m18 down to m7.
  EXPECT_LT(out.body.find("Datum: 15-12-2026, 10:18:00"), out.body.find("Datum: 15-12-2026, 10:07:00"));
  // m19 is my own later message, so it lies after the anchor and stays out.
  EXPECT_EQ(out.body.find("10:19:00"), std::string::npos);
  // m6 would be the thirteenth message counted back from m18, one more than the limit of twelve.
  EXPECT_EQ(out.body.find("10:06:00"), std::string::npos);
  // Each body trimmed and cut at 8000: the run of x ends its block, " bodyN" is gone.
  EXPECT_EQ(count(out.body, std::string(8000, 'x') + "\n\n---------- Doorgestuurd"), 11u);
  // The leading spaces are trimmed before the cut; otherwise they would take up two of the 8000
  // places. The count above is 11 and not 12 because the last block, m7, has no divider after it.
  EXPECT_EQ(count(out.body, std::string(8001, 'x')), 0u);
  EXPECT_EQ(count(out.body, " body"), 0u);
  EXPECT_NE(out.body.find("Van: Anna <a@example.nl>\nDatum: 15-12-2026, 10:18:00\nOnderwerp: Plan\n\n" +
                          std::string(8000, 'x')),
            std::string::npos);

  // A given anchor replaces the default choice. From m4 back to m0 there are five messages, fewer
  // than the limit. In English the labels and the date format change, while the divider keeps its
  // Dutch text.
  in.anchorId = "m4";
  in.language = Language::English;
  const auto anchored = withHistory(in);
  EXPECT_EQ(count(anchored.body, "---------- Doorgestuurd bericht ----------"), 5u);
  EXPECT_NE(anchored.body.find("From: Anna <a@example.nl>\nDate: 15/12/2026, 10:04:00\nSubject: Plan"),
            std::string::npos);
}

TEST(SendHistory, ExistingHistoryAndEmptyBody) {
  auto in = input({"b@example.nl"}, thread(2));
  // The heading in the body marks history that is already there, so no second copy is added. The
  // reply quote must still be replaced, since the body carries the thread itself.
  in.body = "x\n---------- Eerdere berichten ----------\n...";
  in.outlook = true;
  auto out = withHistory(in);
  EXPECT_FALSE(out.added);
  EXPECT_TRUE(out.replaceReplyQuote);
  EXPECT_EQ(out.body, in.body);

  // With a blank body the heading comes first, without blank lines before it. Without the outlook
  // flag the reply quote is left alone, although the history was added.
  in.body = "  ";
  in.outlook = false;
  out = withHistory(in);
  EXPECT_EQ(out.body.rfind("---------- Eerdere berichten ----------", 0), 0u);
  EXPECT_FALSE(out.replaceReplyQuote);
}

TEST(SendForward, IntroWithoutTheQuotedOriginal) {
  const std::string original = "Origineel\nbericht";
  struct Row {
    std::string body;
    std::string intro;
  };
  // The original is cut off whether it stands after or before the typed text, and the blank lines
  // around it go too. With a divider the text before it is kept as it is, which is why that row
  // ends in two line breaks. A body without the original comes back whole.
  const std::vector<Row> rows = {
      {"Origineel\nbericht", ""},
      {"Kijk even\n\nOrigineel\nbericht", "Kijk even"},
      {"Origineel\nbericht\n\nKijk even", "Kijk even"},
      {"Kijk even\n\n---------- Doorgestuurd bericht ----------\nVan: x\n\nOrigineel\nbericht",
       "Kijk even\n\n"},
      {"Iets anders", "Iets anders"},
  };
  for (const auto& row : rows) EXPECT_EQ(forwardIntro(row.body, original), row.intro) << row.body;
}

TEST(SendForward, OriginalAppendedForOtherMailboxes) {
  // The text form is empty, so the plain part has to be derived from the HTML. The angle brackets
  // and the ampersand show where header values are escaped.
  const Earlier original{"o1", {"piet@example.nl", "Piet <Jansen>"}, {}, {}, "2026-12-15T09:30:00Z",
                         "Offerte & planning", "", "<p>Beste <b>Anna</b></p>"};
  const auto assembled = assemble("Zie onder", std::nullopt);
  for (auto language : {Language::Dutch, Language::English}) {
    const auto out = withForwardedOriginal(assembled, original, language);
    // In the plain part the sender's name stays unescaped; the HTML part below has to escape the
    // same name.
    EXPECT_EQ(out.text.rfind("Zie onder\n\n---------- Doorgestuurd bericht ----------\nVan: Piet <Jansen> "
                             "<piet@example.nl>\n", 0),
              0u);
    // Labels stay Dutch; the date follows the locale; the text comes from the HTML.
    EXPECT_NE(out.text.find(language == Language::English ? "Datum: 15/12/2026, 10:30:00"
                                                          : "Datum: 15-12-2026, 10:30:00"),
              std::string::npos);
    EXPECT_NE(out.text.find("Onderwerp: Offerte & planning\n\nBeste Anna"), std::string::npos);
    EXPECT_NE(out.html.find("<b>Van:</b> Piet &lt;Jansen&gt; &lt;piet@example.nl&gt;"), std::string::npos);
    EXPECT_NE(out.html.find("<b>Onderwerp:</b> Offerte &amp; planning"), std::string::npos);
    // The original's own markup is placed inside the div as it is, unlike the header values.
    EXPECT_NE(out.html.find("<div class=\"tarvel-forward-original\"><p>Beste <b>Anna</b></p></div>"),
              std::string::npos);
    // A wrapper names the font twice. Wrapping the forwarded part a second time would raise the
    // count to four.
    EXPECT_EQ(count(out.html, "font-family:Calibri"), 2u);  // one wrapper: table and cell
  }
  // Without HTML the original's text is used: escaped, in a block that preserves white space, so
  // its line break needs no br.
  Earlier plain = original;
  plain.bodyHtml = "";
  plain.bodyText = "a <b>\nc";
  const auto out = withForwardedOriginal(assembled, plain, Language::Dutch);
  EXPECT_NE(out.html.find("<div style=\"white-space:pre-wrap\">a &lt;b&gt;\nc</div>"), std::string::npos);
}
