// Content codings: the choice from Accept-Encoding, and API answers compressed per request.
#include <gtest/gtest.h>

#include "compression.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

// Covers the way to a compressed answer in three tests: chooseCoding picks a coding from the
// Accept-Encoding header and the codings on offer, worthCompressing decides by content type and
// size, and requests to a running service show the result on the wire. The first two are called
// directly with tables of cases. The third fetches the same path plain and packed and compares the
// two. Where identity is expected, the body goes out unchanged.
TEST(Compression, ChoosesTheCodingTheClientRatesHighest) {
  const Coding both[] = {Coding::br, Coding::gzip};
  const Coding gzipOnly[] = {Coding::gzip};
  struct Case {
    std::string header;
    // A span does not own its elements, so the arrays above must live as long as the cases.
    std::span<const Coding> available;
    Coding expected;
  };
  // The weight comes before the server's preference: with br at 0.5 and gzip at 0.8, gzip wins. A
  // weight of 0 rules a coding out, and "*" stands for codings not named, so "br;q=0, *;q=0.1"
  // leaves gzip at 0.1. An empty header accepts no compression.
  const std::vector<Case> cases = {
      {"gzip, deflate, br, zstd", both, Coding::br},
      {"br", both, Coding::br},
      {"gzip", both, Coding::gzip},
      {"x-gzip", both, Coding::gzip},
      {"BR", both, Coding::br},
      {"br;q=0.5, gzip;q=0.8", both, Coding::gzip},
      {"gzip ; q=1 , br ; q=1", both, Coding::br},  // a tie goes to the server's preference
      {"br;q=0, gzip", both, Coding::gzip},
      {"br;q=0, gzip;q=0", both, Coding::identity},
      {"*", both, Coding::br},
      {"gzip;q=0, *", both, Coding::br},
      {"br;q=0, *;q=0.1", both, Coding::gzip},
      {"*;q=0", both, Coding::identity},
      {"", both, Coding::identity},
      {"identity", both, Coding::identity},
      {"deflate, zstd", both, Coding::identity},
      {"brotli, gzipped", both, Coding::identity},  // names are whole tokens
      {"br;q=high, gzip;q=2", both, Coding::identity},  // an unreadable weight accepts nothing
      {"br, gzip", gzipOnly, Coding::gzip},
      {"br", gzipOnly, Coding::identity},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chooseCoding(c.header, c.available), c.expected) << "'" << c.header << "'";
  }
}

TEST(Compression, WorthCompressingTextFromASmallSizeUp) {
  struct Case {
    std::string type;
    size_t size;
    bool expected;
  };
  // SVG is an image type but consists of text, so it is worth packing. An event stream is text
  // too, yet it is refused, since its events have to arrive as they happen. The JSON rows fix the
  // answer at 200 and 4096 bytes and leave the exact limit between them open.
  const std::vector<Case> cases = {
      {"application/json; charset=utf-8", 4096, true},
      {"text/html; charset=utf-8", 4096, true},
      {"image/svg+xml", 4096, true},
      {"application/wasm", 4096, true},
      {"application/json; charset=utf-8", 200, false},
      {"text/event-stream", 4096, false},
      {"image/png", 4096, false},
      {"font/woff2", 4096, false},
      {"application/octet-stream", 4096, false},
  };
  for (const auto& c : cases) EXPECT_EQ(worthCompressing(c.type, c.size), c.expected) << c.type;
}

TEST(Compression, ApiAnswersAreCompressedQuicklyAboveASmallSize) {
  TestService svc;
  std::string token = svc.registerUser("ans@example.nl");
  svc.connectMailbox(token, "outlook", 12);
  // Three months of the sample calendar: a large JSON answer.
  const std::string path =
      "/api/calendar/outlook/events?start=2026-03-02T00:00:00.000Z&end=2026-06-01T00:00:00.000Z";
  auto plain = svc.get(path, bearer(token));
  ASSERT_EQ(plain.status, 200);
  // Keeps the test meaningful: if the sample answer shrank to a short one, the loop below would no
  // longer be about compression.
  ASSERT_GT(plain.body.size(), 2048u);
  EXPECT_EQ(plain.header("Content-Encoding"), "");

  // Each coding is offered alone, so the service has no choice to make and both get used.
  for (std::string coding : {"br", "gzip"}) {
    SCOPED_TRACE(coding);
    Headers headers = bearer(token);
    headers.emplace_back("Accept-Encoding", coding);
    auto packed = svc.get(path, headers);
    EXPECT_EQ(packed.status, 200);
    EXPECT_EQ(packed.header("Content-Encoding"), coding);
    // The length must count the packed bytes. With the plain size, a client would wait for bytes
    // that do not come.
    EXPECT_EQ(packed.header("Content-Length"), std::to_string(packed.body.size()));
    EXPECT_LT(packed.body.size(), plain.body.size());
    EXPECT_EQ(packed.decoded(), plain.body);
    EXPECT_EQ(packed.header("Cache-Control"), "no-store");
    // Packing must not leave a second content type beside the first.
    EXPECT_EQ(packed.headers.count("content-type"), 1u);
  }

  // A short answer goes as it is.
  auto small = svc.get("/api/auth/oauth-status", {{"Accept-Encoding", "br, gzip"}});
  EXPECT_EQ(small.status, 200);
  // Both codings were offered, so the missing header is the service's own decision.
  EXPECT_EQ(small.header("Content-Encoding"), "");
  EXPECT_EQ(small.parsed()["gmail"], true);
}

}  // namespace
}  // namespace tarvel::ls::test
