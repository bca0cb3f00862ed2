// The generated sample mailbox: the same owner, size and moment give the same mailbox, and it
// holds what the screens need (every attachment kind, a long thread, right-to-left and emoji
// text, every folder).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "mail/sample_generator.hpp"

namespace tarvel::ls::mail {
namespace {

constexpr std::int64_t kNow = 1767225600000;  // 2026-01-01T00:00:00Z

SampleMailbox box(const std::string& provider, std::int64_t messages) {
  return generateSampleMailbox({"conn-1", provider, "ik@example.nl", "Ik Zelf"}, messages,
                               SampleSize::Normal, kNow);
}

std::map<std::string, int> statusCounts(const SampleMailbox& b) {
  std::map<std::string, int> out;
  for (const auto& t : b.threads)
    for (const auto& m : t.messages) ++out[m.message.status];
  return out;
}

TEST(SampleMailbox, IsTheSameForTheSameOwnerSizeAndMoment) {
  auto a = box("gmail", 400), b = box("gmail", 400);
  ASSERT_EQ(a.threads.size(), b.threads.size());
  for (size_t i = 0; i < a.threads.size(); ++i) {
    ASSERT_EQ(a.threads[i].id, b.threads[i].id);
    ASSERT_EQ(a.threads[i].messages.back().message.receivedAt,
              b.threads[i].messages.back().message.receivedAt);
  }
  EXPECT_EQ(statusCounts(a), statusCounts(b));
  size_t messages = 0;
  for (const auto& t : a.threads) messages += t.messages.size();
  EXPECT_EQ(messages, 400u);
  EXPECT_GE(a.threads.size(), 200u);
  for (const char* status : {"unread", "read", "archived", "trashed", "spam"})
    EXPECT_GT(statusCounts(a)[status], 0) << status;
  EXPECT_TRUE(box("gmail", 0).threads.empty());
}

TEST(SampleMailbox, HoldsEveryFileKindAndTheHardCases) {
  auto b = box("outlook", 200);
  std::set<std::string> kinds;
  bool longThread = false, rtl = false, emoji = false, htmlOnly = false, textOnly = false,
       meeting = false, cid = false, pixel = false, answeredSent = false;
  for (const auto& t : b.threads) {
    longThread |= t.messages.size() >= 40;
    answeredSent |= t.messages.size() > 1 && t.messages.front().message.labels == std::vector<std::string>{"SENT"} &&
                    t.messages.back().message.labels.empty();
    for (const auto& m : t.messages) {
      const Message& msg = m.message;
      for (const auto& f : m.files) {
        std::string bytes = makeSampleFile(f.kind, f.seed);
        for (const auto& k : fileKinds())
          if (k.kind == f.kind) kinds.insert(k.name);
        EXPECT_FALSE(bytes.empty());
      }
      rtl |= msg.subject.find("مرحبا") != std::string::npos;
      emoji |= msg.subject.find("🎉") != std::string::npos;
      htmlOnly |= msg.bodyText.empty() && !msg.bodyHtml.empty();
      textOnly |= msg.bodyHtml.empty() && !msg.bodyText.empty();
      meeting |= msg.messageMeta.is_object() &&
                 msg.messageMeta["outlook"]["meetingMessageType"] == "meetingRequest";
      cid |= msg.bodyHtml.find("src=\"cid:") != std::string::npos;
      pixel |= msg.bodyHtml.find("width=\"1\" height=\"1\"") != std::string::npos;
    }
  }
  EXPECT_EQ(kinds.size(), fileKinds().size());
  EXPECT_TRUE(longThread && rtl && emoji && htmlOnly && textOnly && meeting && cid && pixel && answeredSent);
}

TEST(SampleFiles, StartTheWayTheirFormatsDo) {
  const std::map<FileKind, std::string> magic = {
      {FileKind::Pdf, "%PDF-"},       {FileKind::Docx, "PK\x03\x04"}, {FileKind::Xlsx, "PK\x03\x04"},
      {FileKind::Ods, "PK\x03\x04"},  {FileKind::Pptx, "PK\x03\x04"}, {FileKind::Png, "\x89PNG"},
      {FileKind::Gif, "GIF89a"},      {FileKind::Wav, "RIFF"},        {FileKind::Ics, "BEGIN:VCALENDAR"},
      {FileKind::Eml, "From: "},      {FileKind::Csv, "datum;"}};
  for (const auto& [kind, start] : magic) {
    std::string bytes = makeSampleFile(kind, 42);
    EXPECT_EQ(bytes.substr(0, start.size()), start) << static_cast<int>(kind);
    EXPECT_EQ(bytes, makeSampleFile(kind, 42));
  }
  // The ODF type is the first entry, stored, right after its 30-byte header and name.
  EXPECT_EQ(makeSampleFile(FileKind::Ods, 1).substr(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
  std::string zip = makeSampleFile(FileKind::Docx, 1);
  EXPECT_EQ(zip.substr(zip.size() - 22, 4), "PK\x05\x06");
}

}  // namespace
}  // namespace tarvel::ls::mail
