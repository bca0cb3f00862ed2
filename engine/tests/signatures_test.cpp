// Signatures: selection, the text and HTML forms, importing finished HTML and files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/signatures/signature.hpp"
#include "tarvel/signatures/tokens.hpp"

using namespace tarvel::signatures;

TEST(Signatures, SelectionFallsBackToTheDefaultThenTheFirst) {
  const std::vector<std::string> ids = {"sig-default", "sig-2", "sig-3"};
  // The result is an index into the list. The first id wins when it exists, then the second one,
  // then position 0.
  EXPECT_EQ(selectSignature(ids, "sig-3", "sig-2"), 2u);
  EXPECT_EQ(selectSignature(ids, "sig-weg", "sig-2"), 1u);
  EXPECT_EQ(selectSignature(ids, "sig-weg", "sig-ook-weg"), 0u);
  EXPECT_EQ(selectSignature(ids, std::nullopt, std::nullopt), 0u);
  // With no signatures there is nothing to fall back on, so the result is empty and not 0.
  EXPECT_FALSE(selectSignature({}, "sig-3", "sig-2"));
}

TEST(Signatures, NameSubstitution) {
  // Placeholders match in several spellings, and so does the standalone word "Jij".
  EXPECT_EQ(substituteName("Groet, Jij — {NAAM} {name} {DisplayName}", "Eva"),
            "Groet, Eva — Eva Eva Eva");
  // Only the whole word with a capital counts: "Jijzelf", "Bijjij" and lower-case "jij" stay as
  // they are.
  EXPECT_EQ(substituteName("Jijzelf en Bijjij, jij", "Eva"), "Jijzelf en Bijjij, jij");
  // Without a name the text is kept, so the signature does not end up with a gap.
  EXPECT_EQ(substituteName("Jij", ""), "Jij");
}

TEST(Signatures, TextFormOfHtml) {
  // Each piece tests one rule. Style content vanishes, a tel link gives its number without spaces,
  // a mailto link gives the address without "?subject=hoi", and other links give their own text.
  // The picture and the trailing zero-width space leave nothing.
  const std::string html =
      "<style>p{color:red}</style><div>Met vriendelijke groet,</div><p><b>Eva</b> &amp; co</p>"
      "<table><tr><td>  Tel </td><td><a href=\"tel:+31 6 1234 5678\">bel</a></td></tr></table>"
      "<a href=\"mailto:eva@x.nl?subject=hoi\">mail mij</a>"
      "<a href=\"https://x.nl\">onze site</a><a href=\"javascript:1\">raar</a><img src=a.png>"
      "Regel<br>twee\xE2\x80\x8B";
  EXPECT_EQ(htmlToText(html),
            "Met vriendelijke groet,\nEva & co\nTel\n+31612345678\neva@x.nl\nonze site\nraarRegel\ntwee");
  // Glued contact lines are taken apart; a stray "E" before an address goes.
  EXPECT_EQ(htmlToText("info@x.nl+31 20 123www.x.nlKerkstraat 1<br>E: eva@x.nl"),
            "info@x.nl\n+31 20 123\nwww.x.nl\nKerkstraat 1\neva@x.nl");
  // Broken markup still gives text.
  EXPECT_EQ(htmlToText("<div><a href='https://x.nl'>x</div><td>cel"), "x\ncel");
}

TEST(Signatures, DesignedHtmlIsStyledAndTheNameEscaped) {
  Signature s;
  s.id = "sig-default";
  s.body = "Groet,\n\nJij";
  s.linkColor = "red;background:url(x)";  // not a colour: the accent is used
  const std::string html = signatureHtml(s, "<Eva>");
  // The body line "Jij" becomes the name, escaped so that its angle brackets show as text.
  EXPECT_NE(html.find("<div>&lt;Eva&gt;</div>"), std::string::npos) << html;
  EXPECT_NE(html.find("border-left:3px solid #14b8a6;padding:8px 0 8px 12px"), std::string::npos);
  EXPECT_NE(html.find("font-size:12pt;line-height:1.5;color:#333333"), std::string::npos);
  // The unusable colour is dropped as a whole; keeping only its "red" part would still be wrong
  // here, as the accent must appear.
  EXPECT_EQ(html.find("url(x)"), std::string::npos);

  s.bodyHtml = "<a href=\"https://x.nl\">x</a>";
  s.logo = "data:image/png;base64,AAAA";
  s.layout = "logo-right";
  const std::string withLogo = signatureHtml(s, "Eva");
  // linkColor still holds the rejected value, so the link gets the accent colour inline.
  EXPECT_NE(withLogo.find("style=\"color:#14b8a6;text-decoration:underline\""), std::string::npos);
  // Compares positions in the string: the link text has to come before the image data.
  EXPECT_LT(withLogo.find("x</a>"), withLogo.find("data:image/png"));  // text left of the logo
}

TEST(Signatures, ImportedTableScalesToItsWidth) {
  Signature s;
  s.id = "sig-1";
  s.layout = "no-logo";
  s.bodyHtml =
      "<table width=\"600\" style=\"font-size:12pt\"><tr><td style=\"padding:6px;width:600px\">"
      "<img src=\"https://x.nl/l.png\" width=\"150\" height=\"3\"><a href=\"tel:0201234\">020</a>"
      "</td></tr></table>";
  // 400 over a measured 600 gives a factor of 2/3, applied to each size: 12pt becomes 8pt, 6px
  // becomes 4px, and the 150 by 3 picture becomes 100 by 2.
  s.signatureMaxWidthPx = 400;
  EXPECT_EQ(measuredWidth(s.bodyHtml), 600);
  const std::string html = signatureHtml(s, "");
  EXPECT_NE(html.find("font-size:8pt"), std::string::npos) << html;
  EXPECT_NE(html.find("padding:4px;width:400px"), std::string::npos);
  EXPECT_NE(html.find("width=\"100\" height=\"2\""), std::string::npos);
  EXPECT_NE(html.find("width:400px;max-width:400px;border-collapse:collapse"), std::string::npos);
  EXPECT_NE(html.find("white-space:nowrap"), std::string::npos);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // table is the outermost element.
  EXPECT_EQ(html.rfind("<table role=\"presentation\" width=\"400\"", 0), 0u);
}

TEST(Signatures, ImportOfAWordFragment) {
  // Mimics what Word puts on the clipboard. Only the part between the fragment markers counts, so
  // "voor" and "na" must disappear.
  const std::string clipboard =
      "<html><head><style>p{color:red}</style></head><body>voor<!--StartFragment-->"
      "<table><tr><td>Eva</td></tr></table>"
      "<!--[if gte mso 9]><p>alleen<!--[if mso]> Word<![endif]--></p><![endif]-->"
      "<p class=MsoNormal><o:p></o:p></p><img src=\"cid:logo\"><script>alert(1)</script>"
      "<!--EndFragment-->na</body></html>";
  const auto imported = importHtml(clipboard);
  // The conditional comment markers go, even nested, but the words between them stay. The script
  // and the o:p tags are removed, and the bare class value gets quotes.
  EXPECT_EQ(imported.html,
            "<table><tr><td>Eva</td></tr></table><p>alleen Word</p><p class=\"MsoNormal\"></p>"
            "<img src=\"cid:logo\">");
  EXPECT_TRUE(imported.complex);
  // Nothing in the fragment states a width, so this is the width the import settles on by itself.
  EXPECT_EQ(imported.designWidth, 560);
  // Stops here on a different count, as the lines below index into the list.
  ASSERT_EQ(imported.warnings.size(), 2u);
  // A cid: address only has meaning inside a message, hence the warning about a public URL.
  EXPECT_EQ(imported.warnings[0].rfind("1 afbeelding heeft geen publieke URL", 0), 0u);
  EXPECT_NE(imported.warnings[1].find("Zonder logo"), std::string::npos);
}

TEST(Signatures, ImportOfADocumentInlinesItsStyleSheet) {
  const auto document = importHtml(
      "\xEF\xBB\xBF<!doctype html><html><head><title>t</title><meta charset=utf-8>"
      "<style>td.naam{color:#003366;font-weight:bold;margin:0} .x, td{color:red} @media print{td{color:blue}}"
      " p{line-height:1.2} @font-face{font-family:X;src:url(x)}</style></head>"
      "<body><table width=700><tr><td class=\"naam extra\" style=\"color:black;padding:2px\">Eva</td>"
      "<td class=naamloos>x</td></tr></table><p>Hoi</p></body></html>");
  // The sheet's colour replaces the inline black in place, padding stays, and font-weight is added
  // behind them. margin:0 is left out. "naamloos" does not match td.naam, because class names are
  // compared whole, and the print rule has no effect.
  EXPECT_EQ(document.html,
            "<table width=\"700\"><tr><td class=\"naam extra\" style=\"color:#003366;padding:2px;"
            "font-weight:bold;\">Eva</td><td class=\"naamloos\">x</td></tr></table>"
            "<p style=\"line-height:1.2;\">Hoi</p>");
  EXPECT_EQ(document.text, "Eva\nx\nHoi");
  // Taken from the table's own width attribute.
  EXPECT_EQ(document.designWidth, 700);
  ASSERT_EQ(document.warnings.size(), 2u);
  EXPECT_NE(document.warnings[1].find("@font-face"), std::string::npos);

  // Blank input gives empty HTML, whether it is bare or wrapped in a document.
  EXPECT_TRUE(importHtml("   ").html.empty());
  EXPECT_TRUE(importHtml("<html><body> </body></html>").html.empty());
}

TEST(Signatures, FilesInUtf16AndUtf8) {
  // The length is passed explicitly because the text contains zero bytes; without it the string
  // would stop at the first one. The last four bytes are the surrogate pair D83D DE00.
  const std::string le("\xFF\xFE<\0b\0>\0\xE9\0=\xD8\x00\xDE", 14);  // "<b>é😀" little-endian
  EXPECT_EQ(decodeFileText(le), "<b>\xC3\xA9\xF0\x9F\x98\x80");
  const std::string be("\xFE\xFF\0E\0v\0a", 8);
  EXPECT_EQ(decodeFileText(be), "Eva");
  EXPECT_EQ(decodeFileText("\xEF\xBB\xBFhoi"), "hoi");
  // D800 opens a pair that never closes, so it becomes the replacement character U+FFFD.
  EXPECT_EQ(decodeFileText(std::string("\xFF\xFE\x00\xD8", 4)), "\xEF\xBF\xBD");  // a lone half
}

TEST(Tokens, TolerantAndSafeWhenWrittenBack) {
  // Input a browser would also accept: a quote inside an unquoted value, an attribute without a
  // value, stray "<" signs, a closing tag with an attribute and a comment that never ends. Written
  // back, values are quoted, stray signs are escaped and the comment is closed.
  const auto tokens = tokenize("<a href=x\"y title='a\"b' onclick>t</a><<b>x</B attr>< 3 <!-- c");
  EXPECT_EQ(serialize(tokens),
            "<a href=\"x&quot;y\" title=\"a&quot;b\" onclick=\"\">t</a>&lt;<b>x</b>&lt; 3 <!-- c-->");
  // Hexadecimal, decimal and named forms are decoded. An unknown name and a lone "&" stay literal,
  // and a surrogate code point becomes U+FFFD.
  EXPECT_EQ(decodeEntities("&lt;&#x41;&#66;&euro;&bogus;&#xD800;&"), "<AB\xE2\x82\xAC&bogus;\xEF\xBF\xBD&");
}

TEST(Signatures, EmbeddedPicturesBecomeInlineParts) {
  // The first two pictures carry the same data and must share one part, so six candidates give two
  // images. Data in running text, data that is not base64 and a web address stay untouched.
  const std::string html =
      "<img src=\"data:image/png;base64,iVBORw0KGgo=\" alt=\"\">"
      "<img src='data:image/png;base64,iVBORw0KGgo='>"
      "<img src=\"data:image/gif;base64,R0lGOD==\">"
      "<p>data:image/png;base64,AAAA in text</p>"
      "<img src=\"data:image/png;base64,<bad>\">"
      "<img src=\"https://example.com/logo.png\">";
  auto moved = inlineEmbeddedImages(html, "sig-1");
  ASSERT_EQ(moved.images.size(), 2u);
  EXPECT_EQ(moved.images[0].contentId, "sig-1-1@tarvel");
  EXPECT_EQ(moved.images[0].mimeType, "image/png");
  EXPECT_EQ(moved.images[0].base64, "iVBORw0KGgo=");
  EXPECT_EQ(moved.images[1].mimeType, "image/gif");
  // Only the address inside the quotes changes: the second tag keeps its single quotes.
  EXPECT_EQ(moved.html,
            "<img src=\"cid:sig-1-1@tarvel\" alt=\"\">"
            "<img src='cid:sig-1-1@tarvel'>"
            "<img src=\"cid:sig-1-2@tarvel\">"
            "<p>data:image/png;base64,AAAA in text</p>"
            "<img src=\"data:image/png;base64,<bad>\">"
            "<img src=\"https://example.com/logo.png\">");
}
