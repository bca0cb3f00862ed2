/*
 * Tests asset lookup and the choice of content type by path. The generated table is compared byte
 * for byte with the fixture files on disk, while small hand-made tables cover the empty and
 * damaged cases.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/assets.hpp"
#include "core/content_type.hpp"

using namespace tarvel::host;

namespace {
// A file that cannot be opened reads as an empty string, so it shows up as a body mismatch. `rel`
// starts with a slash, which joins it to the folder.
std::string fixture(const std::string& rel) {
  std::ifstream in(std::string(TARVEL_FIXTURE_DIR) + rel, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

TEST(Assets, GeneratedTableServesEveryFileUnchanged) {
  AssetTable table(generated::fixture_assets());
  ASSERT_EQ(table.size(), 4u);
  for (const char* path : {"/index.html", "/assets/app-1a2b.js", "/assets/engine.wasm", "/assets/style.css"}) {
    auto asset = table.load(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->body, fixture(path)) << path;
  }
  EXPECT_EQ(table.load("/")->body, fixture("/index.html"));
  EXPECT_EQ(table.load("/assets/engine.wasm")->content_type, "application/wasm");
}

TEST(Assets, MissingPathsAreNotFound) {
  AssetTable table(generated::fixture_assets());
  // Near misses of real entries: a bare folder, a missing leading slash, a trailing slash and a
  // parent step. Paths must match exactly, apart from "/" tested above.
  for (const char* path : {"/nope.html", "/assets", "assets/app-1a2b.js", "/index.html/", "/../index.html"})
    EXPECT_FALSE(table.load(path)) << path;
  AssetTable empty({});
  EXPECT_FALSE(empty.load("/index.html"));
}

TEST(Assets, DamagedDataIsRefusedNotServed) {
  // The path is listed in the table, so the refusal has to come from the data and not from a
  // failed lookup.
  static const unsigned char junk[] = {0xde, 0xad, 0xbe, 0xef};
  const AssetEntry entries[] = {{"/index.html", junk, sizeof junk, 100}};
  AssetTable table(entries);
  EXPECT_FALSE(table.load("/index.html"));
}

TEST(ContentType, ByExtension) {
  struct Row {
    const char* path;
    const char* type;
  };
  // Besides the plain cases, "/LOGO.PNG" shows that case is ignored, and "/dir.v2/file" that a dot
  // in a folder name does not count as an extension.
  const Row rows[] = {
      {"/index.html", "text/html"},         {"/assets/index-CyukQnp_.js", "text/javascript"},
      {"/assets/x.mjs", "text/javascript"}, {"/assets/index-DLqhzdM2.css", "text/css"},
      {"/e.wasm", "application/wasm"},      {"/favicon.ico", "image/x-icon"},
      {"/LOGO.PNG", "image/png"},           {"/f.woff2", "font/woff2"},
      {"/i.svg", "image/svg+xml"},          {"/manifest.webmanifest", "application/manifest+json"},
      {"/noext", "application/octet-stream"}, {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& row : rows) EXPECT_EQ(content_type_for(row.path), row.type) << row.path;
}
