// The bodies a mail goes out with: escaping, inline images, the signature, quoted parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/send/body.hpp"

using namespace tarvel::send;

namespace {
// Counts non-overlapping hits, because the search resumes past the end of the last one: "aa"
// occurs once in "aaa". The part must not be empty, or the search would stay in place and the loop
// would not end.
std::size_t count(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  for (auto at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size())) ++n;
  return n;
}
}  // namespace

TEST(SendBody, TextAndHtmlOfTypedLines) {
  struct Row {
    std::string body;
    std::string text;
    // Fragments that must occur somewhere in the HTML. With an empty list the row still checks the
    // text and the wrapper.
    std::vector<std::string> inHtml;
    std::vector<std::string> notInHtml;
  };
  const std::vector<Row> rows = {
      {"a < b & \"c\" > d", "a < b & \"c\" > d",
       {"<div>a &lt; b &amp; &quot;c&quot; &gt; d</div>"}, {"a < b"}},
      {"<script>x</script>", "<script>x</script>", {"&lt;script&gt;x&lt;/script&gt;"}, {"<script>"}},
      {"Hoi\n\nGroet", "Hoi\n\nGroet", {"<div>Hoi</div><br><div>Groet</div>"}, {}},
      {"Zie ![plan \"v2\" <b>](cid:img1) hier", "Zie [afbeelding: plan \"v2\" <b>] hier",
       {"<img src=\"cid:img1\" alt=\"plan &quot;v2&quot; &lt;b&gt;\" "
        "style=\"max-width:100%;height:auto;display:block;margin:8px 0;border:0\">"},
       {"<b>"}},
      {"![afbeelding](cid:a)\n![](cid:b)", "[afbeelding]\n[afbeelding]", {"cid:a", "cid:b"}, {}},
      // Not markers: a line break in the name, no cid, an unclosed id.
      {"![a\nb](cid:x) ![c](http://y) ![d](cid:z", "![a\nb](cid:x) ![c](http://y) ![d](cid:z",
       {}, {"<img"}},
  };
  for (const auto& row : rows) {
    // Without a signature the text is the typed body with each image marker replaced by a label,
    // and the HTML holds the same lines escaped.
    const auto out = assemble(row.body, std::nullopt);
    EXPECT_EQ(out.text, row.text) << row.body;
    for (const auto& part : row.inHtml) EXPECT_NE(out.html.find(part), std::string::npos) << part;
    for (const auto& part : row.notInHtml) EXPECT_EQ(out.html.find(part), std::string::npos) << part;
    // A backward search from position 0 can match at the start alone, so this is a prefix test:
    // the table wrapper has to open the HTML.
    EXPECT_EQ(out.html.rfind("<table role=\"presentation\"", 0), 0u);
    EXPECT_NE(out.html.find("font-family:Calibri,Segoe UI,Arial,sans-serif;font-size:12pt"),
              std::string::npos);
  }
  // An empty body gives a bare paragraph, without the table wrapper that the rows above require.
  EXPECT_EQ(assemble("", std::nullopt).html, "<p></p>");
}

TEST(SendBody, ImageReferencedTwiceAndOrphanImage) {
  const std::string body = "![logo](cid:one)\ntekst\n![logo](cid:one)";
  const auto out = assemble(body, std::nullopt);
  EXPECT_EQ(count(out.html, "src=\"cid:one\""), 2u);
  EXPECT_EQ(out.text, "[afbeelding: logo]\ntekst\n[afbeelding: logo]");

  // In order: an image the body refers to, one whose id the body lacks, one without an id, and an
  // ordinary file.
  std::vector<AttachmentMeta> list = {
      {"a1", "logo.png", "image/png", 10, true, "one"},
      {"a2", "weg.png", "image/png", 20, true, "gone"},
      {"a3", "los.png", "image/png", 30, true, std::nullopt},
      {"a4", "plan.pdf", "application/pdf", 40, false, std::nullopt},
  };
  const auto sent = attachmentsToSend(body, list);
  // Orphan images are not dropped from the list. The assertion is fatal so that the indexing below
  // cannot run past the end.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(sent[0].isInline);
  EXPECT_EQ(sent[0].contentId, "one");
  // The two orphans go out as ordinary attachments without a content id, so a2 loses "gone". The
  // PDF was ordinary from the start.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_FALSE(sent[i].isInline) << sent[i].filename;
    EXPECT_FALSE(sent[i].contentId.has_value()) << sent[i].filename;
  }
}

TEST(SendBody, SignatureAddedOnceBeforeTheQuotedPart) {
  // The designed form leaves out the surname, so a search for "Anna de Vries" in the HTML tells
  // the typed form from the designed one.
  const SignatureForms sig{"Groet,\nAnna de Vries", "<p class=\"sig\">Anna</p>"};
  struct Row {
    std::string body;
    std::string text;
    std::size_t sigHtml;
  };
  const std::vector<Row> rows = {
      {"Hoi", "Hoi\n\nGroet,\nAnna de Vries", 1},
      // Already typed (other spacing and case): not added again; the HTML shows the designed form
      // in place of the typed copy.
      {"Hoi\n\ngroet,   anna DE vries", "Hoi\n\ngroet,   anna DE vries", 1},
      {"Hoi\n\n---------- Doorgestuurd bericht ----------\nVan: x",
       "Hoi\n\nGroet,\nAnna de Vries\n\n---------- Doorgestuurd bericht ----------\nVan: x", 1},
      {"Hoi\n---------- Eerdere berichten ----------\n\n---------- Doorgestuurd bericht ----------",
       "Hoi\n\nGroet,\nAnna de Vries\n\n---------- Eerdere berichten ----------\n\n"
       "---------- Doorgestuurd bericht ----------",
       1},
      {"", "Groet,\nAnna de Vries", 1},
  };
  for (const auto& row : rows) {
    const auto out = assemble(row.body, sig);
    EXPECT_EQ(out.text, row.text) << row.body;
    EXPECT_EQ(count(out.html, "class=\"sig\""), row.sigHtml) << row.body;
  }
  // The typed copy is replaced where it stands: text after it stays after the designed form.
  const auto typed = assemble("Hoi\n\nGroet,\nAnna de Vries\n\nPS: tot morgen", sig);
  // The text part keeps the typed copy in place and gets no second signature at the end.
  EXPECT_EQ(typed.text, "Hoi\n\nGroet,\nAnna de Vries\n\nPS: tot morgen");
  EXPECT_EQ(typed.html.find("Anna de Vries"), std::string::npos);
  EXPECT_LT(typed.html.find("Hoi"), typed.html.find("class=\"sig\""));
  // Together with the check above this fixes the order greeting, signature, postscript. A missing
  // signature would give npos, the largest value, and fail here.
  EXPECT_LT(typed.html.find("class=\"sig\""), typed.html.find("PS: tot morgen"));
  // The quoted part follows the signature in the HTML too.
  const auto quoted = assemble("Hoi\n---------- Forwarded message ----------\nFrom: x", sig);
  // The English divider has to start the quoted part just as the Dutch ones in the rows do.
  EXPECT_LT(quoted.html.find("class=\"sig\""), quoted.html.find("Forwarded message"));
  // An image-only signature has no text but its HTML goes along.
  const auto image = assemble("Hoi", SignatureForms{"", "<img src=\"cid:logo\">"});
  // The empty text form must not leave blank lines after the body.
  EXPECT_EQ(image.text, "Hoi");
  EXPECT_EQ(count(image.html, "cid:logo"), 1u);
}
