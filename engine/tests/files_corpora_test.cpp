// The file readers against real-world sets of mail, calendar and archive files from other
// parsers' test data. The sets live outside the repository: beside it as shared/corpora, or where
// TARVEL_CORPORA points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/files/inflate.hpp"
#include "tarvel/files/limits.hpp"
#include "tarvel/files/mime_text.hpp"
#include "tarvel/files/zip.hpp"

namespace tarvel::files {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A TARVEL_CORPORA that is empty or not a directory does not end the search; the neighbouring
// folder is still tried.
std::optional<fs::path> corpora() {
  if (const char* env = std::getenv("TARVEL_CORPORA"); env && *env) {
    if (fs::is_directory(env)) return fs::path(env);
  }
  // engine/tests/ → the repository root → its neighbour shared/corpora
  const fs::path beside =
      fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "shared" / "corpora";
  if (fs::is_directory(beside)) return beside;
  return std::nullopt;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on. It declares an optional path under the
// given name, which the test then reads as *root.
#define REQUIRE_CORPORA(dir)                                                             \
  const auto dir = corpora();                                                            \
  if (!dir) {                                                                            \
    GTEST_SKIP() << "no corpora: set TARVEL_CORPORA or place shared/corpora beside the " \
                    "repository";                                                        \
  }

std::string read(const fs::path& p) {
  // Binary mode keeps line endings and other bytes as they are, which archives and mail depend on.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The view only borrows the bytes, so the string must outlive it; do not pass a temporary and keep
// the result.
ByteView view(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// File content goes in as raw bytes beside the JSON arguments, because it need not be valid UTF-8
// as JSON text must be.
json callBytes(const char* name, const std::string& bytes) {
  return json::parse(bridge::engineRegistry().callBytes(name, view(bytes), "{}"));
}

// The data files of every set whose name starts with `prefix` (subfolders included), licence
// texts left out.
std::vector<fs::path> files(const fs::path& root, const std::string& prefix) {
  std::vector<fs::path> out;
  for (const auto& set : fs::directory_iterator(root)) {
    // One prefix can cover several sets: "mime-" takes in both mime-go and mime-mime4j.
    if (!set.is_directory() || !set.path().filename().string().starts_with(prefix)) continue;
    for (const auto& f : fs::recursive_directory_iterator(set.path())) {
      const std::string name = f.path().filename().string();
      if (f.is_regular_file() && !name.starts_with("LICENSE") && !name.starts_with("NOTICE")) {
        out.push_back(f.path());
      }
    }
  }
  // Directory iteration has no fixed order, so sorting makes failures appear in the same order on
  // each run.
  std::sort(out.begin(), out.end());
  return out;
}

// A reader's answer: a value, or an error with one of the codes it may refuse with.
void expectClean(const json& answer, const std::set<std::string>& codes, const fs::path& file) {
  // A value passes whatever it holds; only a refusal is checked, and then on its code, not its
  // message.
  if (!answer.contains("error")) return;
  EXPECT_TRUE(codes.contains(answer["error"]["code"].get<std::string>()))
      << file << ": " << answer["error"];
}

TEST(FilesCorpora, EveryMailFileReads) {
  REQUIRE_CORPORA(root);
  const auto all = files(*root, "mime-");
  // Without a minimum, a wrong or half-filled folder would let the loop pass without testing
  // anything.
  ASSERT_GT(all.size(), 100u);
  for (const auto& f : all) {
    // JSON files in these sets are test vectors, such as encoded-words.json, not mail.
    if (f.extension() == ".json") continue;
    const json out = callBytes("files.readEml", read(f));
    // The text after << is evaluated only when the check fails, so "error" is looked up only when
    // it is present.
    EXPECT_FALSE(out.contains("error")) << f << ": " << out["error"];
  }
}

TEST(FilesCorpora, EveryCalendarFileReads) {
  REQUIRE_CORPORA(root);
  const auto all = files(*root, "ics-");
  ASSERT_GT(all.size(), 150u);
  std::size_t events = 0;
  for (const auto& f : all) {
    const json out = callBytes("files.readCalendar", read(f));
    // An error answer has no event list, so the test stops here instead of reading one below.
    ASSERT_FALSE(out.contains("error")) << f << ": " << out["error"];
    events += out["events"].size();
  }
  // Guards against a reader that accepts every file but finds nothing in it, which the check per
  // file would let through.
  EXPECT_GT(events, 100u);
}

// Every archive lists or is refused cleanly; every entry extracts or is refused cleanly, and the
// engine's own inflater gives what zlib gives.
TEST(FilesCorpora, EveryArchiveListsAndExtracts) {
  REQUIRE_CORPORA(root);
  std::vector<fs::path> all = files(*root, "zip-");
  // Office documents are zip archives too, so they go through the same checks.
  for (const auto& f : files(*root, "office-")) all.push_back(f);
  ASSERT_GT(all.size(), 80u);
  std::size_t inflated = 0;
  for (const auto& f : all) {
    const std::string bytes = read(f);
    // Every archive goes to both readers, including those that are no presentation, which is why
    // the second may also answer no_slides.
    expectClean(callBytes("files.zipListing", bytes), {"not_zip", "broken_zip", "zip64"}, f);
    expectClean(callBytes("files.slideTexts", bytes),
                {"not_zip", "broken_zip", "zip64", "no_slides", "bad_local_header"}, f);
    const auto archive = readZip(view(bytes));
    // An archive that cannot be opened has no entries to extract, and its refusal was already
    // checked through the listing above.
    if (!archive) continue;
    for (const auto& e : archive.value().entries) {
      // Each entry gets the full limit again, whatever the entries before it took.
      std::size_t budget = kMaxInflatedBytes;
      const auto data = extractEntry(view(bytes), e, budget);
      if (!data) {
        // These are the only three reasons an entry may be refused for; any other code fails the
        // test.
        EXPECT_TRUE(data.error().code == "bad_local_header" || data.error().code == "broken_zip" ||
                    data.error().code == "unsupported_method")
            << f << " " << e.name << ": " << data.error().message;
        continue;
      }
      // Method 8 is deflate. Entries stored in another way have nothing to inflate and no second
      // result to compare.
      if (e.compressionMethod != 8) continue;
      // Works on the entry's compressed bytes, so both inflaters start from the same input.
      const auto own = detail::inflateRawOwn(entryData(view(bytes), e).value(), kMaxInflatedBytes);
      ASSERT_TRUE(own.ok()) << f << " " << e.name;
      EXPECT_EQ(own.value(), data.value()) << f << " " << e.name;
      inflated += own.value().size();
    }
  }
  // Shows that the comparison really ran, on more than a million bytes, and was not skipped for
  // every entry.
  EXPECT_GT(inflated, 1000000u);
}

TEST(FilesCorpora, ChosenFilesReadExactly) {
  REQUIRE_CORPORA(root);
  const json commented = callBytes("files.zipListing", read(*root / "zip-go" / "test.zip"));
  EXPECT_EQ(commented["entries"].size(), 2u);
  EXPECT_EQ(commented["entries"][0]["name"], "test.txt");
  EXPECT_EQ(commented["entries"][0]["size"], 26);
  EXPECT_EQ(commented["entries"][0]["compressedSize"], 25);
  EXPECT_EQ(commented["entries"][1]["name"], "gophercolor16x16.png");
  EXPECT_EQ(commented["entries"][1]["compressionMethod"], 0);
  // The total adds up the unpacked sizes, 26 for the text and 785 for the image, so 811; the 25
  // compressed bytes play no part.
  EXPECT_EQ(commented["totalSize"], 26 + 785);
  EXPECT_EQ(callBytes("files.zipListing", read(*root / "zip-go" / "zip64.zip"))["error"]["code"],
            "zip64");
  // The name comes back as UTF-8 with its non-Latin characters intact.
  EXPECT_EQ(callBytes("files.zipListing",
                      read(*root / "zip-go" / "utf8-winrar.zip"))["entries"][0]["name"],
            "世界");

  // Each inner list is one slide with its pieces of text in order. The second slide shows that
  // text inside a table cell is found too.
  EXPECT_EQ(callBytes("files.slideTexts", read(*root / "office-pptx" / "txt-text.pptx")),
            (json{{"slides",
                   {{"Foo Bar", "Baz", "Zoo", "1", "yahoo.com", "abc", "a", "b", "c"},
                    {"Text run in table cell"}}}}));
  EXPECT_EQ(callBytes("files.slideTexts",
                      read(*root / "office-pptx" / "no-slides.pptx"))["error"]["code"],
            "no_slides");

  // The nested multipart is stored without its outer header.
  const json nested =
      callBytes("files.readEml",
                "Content-Type: multipart/mixed; boundary=e89a8ff1c1e83553e304be640612\r\n\r\n" +
                    read(*root / "mime-go" / "nested-mime.txt"));
  // Line endings in the body are kept as CRLF, so the expected text includes them.
  EXPECT_EQ(nested["text"], "*body*\r\n");
  EXPECT_EQ(nested["html"], "<b>body</b>\r\n");
  // The count is asserted first because the next lines read entry 0.
  ASSERT_EQ(nested["attachments"].size(), 1u);
  EXPECT_EQ(nested["attachments"][0]["filename"], "x.png");
  EXPECT_EQ(nested["attachments"][0]["mimeType"], "image/png");

  const json russian =
      callBytes("files.readEml", read(*root / "mime-mime4j" / "russian-headers.msg"));
  ASSERT_EQ(russian["attachments"].size(), 1u);
  // Attachment names come back decoded to readable text, Cyrillic included.
  EXPECT_EQ(russian["attachments"][0]["filename"], "Список.doc");
  EXPECT_EQ(russian["subject"], "A simple subject");
}

TEST(FilesCorpora, EncodedWordVectors) {
  REQUIRE_CORPORA(root);
  // The file holds two groups: decode_header has an expected result for each input, while
  // decode_word also marks inputs that must be refused.
  const json vectors = json::parse(read(*root / "mime-go" / "encoded-words.json"));
  for (const auto& v : vectors["decode_header"]) {
    EXPECT_EQ(decodeHeaderValue(v["input"].get<std::string>()), v["expected"]) << v["input"];
  }
  for (const auto& v : vectors["decode_word"]) {
    // Kept as a string because it is both the input and, for a refused word, the expected output.
    const std::string in = v["input"];
    // A word that must be rejected stays as written.
    EXPECT_EQ(decodeHeaderValue(in), v["error"].get<bool>() ? in : v["expected"].get<std::string>())
        << in;
  }
}

}  // namespace
}  // namespace tarvel::files
