// Address fields, message ids and raw 8-bit headers of real mail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvel/files/mime.hpp"
#include "tarvel/files/mime_text.hpp"
#include "tarvel/files/mime_writer.hpp"

namespace tarvel::files {
namespace {

// Borrows the string's bytes instead of copying them, so the tests pass named strings that outlive
// the read. The length comes from size(), so a NUL byte inside the mail does not end it.
ByteView view(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(MimeHeaders, AddressLists) {
  struct Row {
    std::string raw;
    std::vector<std::pair<std::string, std::string>> expected;  // email, name
  };
  // A comma splits addresses only outside quotes and encoded words: "=2C" in the John row must be
  // decoded after the split, or "Doe, John" would become two entries. A group such as "team: ...;"
  // yields its members without the group's name, and an empty group or plain words yield no entry.
  std::vector<Row> rows = {
      {"Anna <anna@x.test>", {{"anna@x.test", "Anna"}}},
      {"\"Vries, Anna de\" <anna@x.test>, bob@x.test",
       {{"anna@x.test", "Vries, Anna de"}, {"bob@x.test", ""}}},
      {"=?utf-8?q?Jos=C3=A9_Garc=C3=ADa?= <jose@x.test>", {{"jose@x.test", "José García"}}},
      {"=?utf-8?q?Doe=2C_John?= <john@x.test>, c@x.test", {{"john@x.test", "Doe, John"}, {"c@x.test", ""}}},
      {"bob@x.test (Bob Smit)", {{"bob@x.test", "Bob Smit"}}},
      {"team: a@x.test, b@x.test;, c@x.test", {{"a@x.test", ""}, {"b@x.test", ""}, {"c@x.test", ""}}},
      {"undisclosed-recipients:;", {}},
      {"not an address", {}},
  };
  for (const auto& row : rows) {
    auto got = readAddressList(row.raw);
    // Stops the test on a size mismatch, because the loop below indexes the expected list with
    // positions taken from the result.
    ASSERT_EQ(got.size(), row.expected.size()) << row.raw;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].email, row.expected[i].first) << row.raw;
      EXPECT_EQ(got[i].name, row.expected[i].second) << row.raw;
    }
  }
}

TEST(MimeHeaders, MessageIds) {
  // The ids come back without angle brackets, and a folded line break between them separates just
  // as a space does.
  EXPECT_EQ(readMessageIds("<a@x> <b@x>\r\n <c@x>"), (std::vector<std::string>{"a@x", "b@x", "c@x"}));
  EXPECT_EQ(readMessageIds("bare@x"), (std::vector<std::string>{"bare@x"}));
  EXPECT_TRUE(readMessageIds("").empty());
}

// Headers written as raw 8-bit text are read in the charset the message declares.
TEST(MimeHeaders, RawEightBitHeadersUseTheDeclaredCharset) {
  // Byte E9 is é in ISO-8859-1 but no valid UTF-8 by itself, so the expected é shows that the
  // charset of Content-Type was applied to the headers above it.
  const std::string latin1 =
      "From: Jos\xe9 <jose@x.test>\r\nSubject: Caf\xe9\r\n"
      "Content-Type: text/plain; charset=iso-8859-1\r\n\r\nbody\r\n";
  auto m = readEml(view(latin1));
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value().subject, "Café");
  ASSERT_EQ(m.value().fromList.size(), 1u);
  EXPECT_EQ(m.value().fromList[0].name, "José");
  // UTF-8 headers stay as they are whatever the body declares.
  const std::string utf8 =
      "Subject: Caf\xc3\xa9\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\nbody\r\n";
  EXPECT_EQ(readEml(view(utf8)).value().subject, "Café");
  // Called by itself the decoder gets no declared charset, so the stray byte becomes U+FFFD,
  // written here as its UTF-8 bytes EF BF BD.
  EXPECT_EQ(decodeHeaderValue("Caf\xe9"), "Caf\xef\xbf\xbd");
}

TEST(MimeHeaders, AttachmentsKeepTheirBytesAndContentIds) {
  // The base64 text decodes to the eight signature bytes of a PNG. The HTML part is the body and
  // is not counted among the attachments, which leaves the image and the nested message.
  const std::string eml =
      "Content-Type: multipart/related; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:logo\">\r\n"
      "--b\r\nContent-Type: image/png\r\nContent-ID: <logo>\r\nContent-Disposition: inline\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n"
      "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\nhi\r\n"
      "--b--\r\n";
  auto m = readEml(view(eml));
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m.value().attachments.size(), 2u);
  const auto& logo = m.value().attachments[0];
  EXPECT_EQ(logo.content, std::string("\x89PNG\r\n\x1a\n"));
  EXPECT_EQ(logo.contentId, "logo");
  EXPECT_TRUE(logo.isInline);
  // The nested message has no name of its own, so the reader supplies one. Its content ends at
  // "hi" because the line break before a boundary belongs to the boundary.
  EXPECT_EQ(m.value().attachments[1].filename, "bericht.eml");
  EXPECT_EQ(m.value().attachments[1].content, "Subject: inner\r\n\r\nhi");
}

// What the writer makes, the reader reads back exactly; no header value can add a header.
TEST(MimeWriter, RoundTripsThroughTheReader) {
  OutgoingMessage out;
  out.from = {"alice@x.test", "Alice \"Al\" de Vries"};
  out.to = {{"bob@x.test", "Bøb"}, {"carol@x.test", ""}};
  // The line break tries to start a Bcc header. CR and LF each come back as one space, hence the
  // two spaces expected in the subject below.
  out.subject = "Offerte café\r\nBcc: evil@x.test";
  out.text = "Hallo Bob,\r\nzie bijlage.";
  out.html = "<p>Hallo Bob</p>";
  out.date = "Tue, 01 Dec 2026 09:00:00 +0000";
  out.messageId = "id-1@x.test";
  out.inReplyTo = "root@x.test";
  out.references = {"root@x.test"};
  // The explicit length 6 keeps the NUL and the FF byte, since a plain literal would end at the
  // NUL. The content check at the end then proves that binary data survives the trip.
  out.files = {{"prijzen €.pdf", "application/pdf", std::string("%PDF\0\xff", 6), "", false},
               {"logo.png", "image/png", "\x89PNG", "logo-1", true}};
  out.boundary = "b0undary";
  const std::string raw = writeMessage(out);
  EXPECT_EQ(raw.find("\nBcc:"), std::string::npos);
  auto m = readEml(view(raw));
  ASSERT_TRUE(m.ok());
  const auto& r = m.value();
  EXPECT_EQ(r.subject, "Offerte café  Bcc: evil@x.test");
  ASSERT_EQ(r.fromList.size(), 1u);
  EXPECT_EQ(r.fromList[0].name, "Alice \"Al\" de Vries");
  ASSERT_EQ(r.toList.size(), 2u);
  EXPECT_EQ(r.toList[0].name, "Bøb");
  EXPECT_EQ(r.text.value_or(""), out.text);
  EXPECT_EQ(r.html.value_or(""), out.html);
  EXPECT_EQ(readMessageIds(r.inReplyTo), (std::vector<std::string>{"root@x.test"}));
  ASSERT_EQ(r.attachments.size(), 2u);
  // The inline logo is read back first although it was added second, so attachment positions do
  // not follow out.files.
  EXPECT_EQ(r.attachments[0].filename, "logo.png");
  EXPECT_TRUE(r.attachments[0].isInline);
  EXPECT_EQ(r.attachments[1].filename, "prijzen €.pdf");
  EXPECT_EQ(r.attachments[1].content, out.files[0].content);
}

}  // namespace
}  // namespace tarvel::files
