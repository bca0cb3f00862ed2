// The built interface's files: content types, caching, interface paths, and the root boundary.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "static_files.hpp"

namespace tarvel::ls::test {
namespace {

const std::string kIndex = "<!doctype html><title>Tarvel</title><div id=\"root\"></div>";

TEST(StaticFiles, ServedWithContentTypeAndCaching) {
  TestService svc;
  struct Case {
    std::string path, type, cache;
  };
  const std::string immutable = "public, max-age=31536000, immutable";
  const std::vector<Case> cases = {
      {"/", "text/html; charset=utf-8", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "no-cache"},
      {"/assets/index-3f2a1c.js", "text/javascript; charset=utf-8", immutable},
      {"/assets/index-3f2a1c.css", "text/css; charset=utf-8", immutable},
      {"/assets/tarvel-engine-9a8b.wasm", "application/wasm", immutable},
      {"/assets/inter-latin.woff2", "font/woff2", immutable},
      {"/favicon.ico", "image/x-icon", "no-cache"},
      {"/logo.svg", "image/svg+xml", "no-cache"},
      {"/manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"/downloads/latest.json", "application/json; charset=utf-8", "no-cache"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = svc.get(c.path);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Content-Type"), c.type);
    EXPECT_EQ(res.header("Cache-Control"), c.cache);
  }
  EXPECT_EQ(svc.get("/assets/tarvel-engine-9a8b.wasm").body, std::string("\0asm\1\0\0\0", 8));
}

TEST(StaticFiles, ContentTypeTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a.html", "text/html; charset=utf-8"},
      {"a.js", "text/javascript; charset=utf-8"},
      {"a.mjs", "text/javascript; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"a.json", "application/json; charset=utf-8"},
      {"a.wasm", "application/wasm"},
      {"a.png", "image/png"},
      {"a.ico", "image/x-icon"},
      {"a.svg", "image/svg+xml"},
      {"a.woff", "font/woff"},
      {"a.woff2", "font/woff2"},
      {"a.ttf", "font/ttf"},
      {"site.webmanifest", "application/manifest+json"},
      {"a.js.map", "application/json; charset=utf-8"},
      {"robots.txt", "text/plain; charset=utf-8"},
      {"archive.bin", "application/octet-stream"},
      {"README", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(contentTypeFor(name), type) << name;
}

TEST(StaticFiles, InterfacePathsGetTheEntryDocument) {
  TestService svc;
  for (std::string path : {"/desktop-login", "/desktop-login?state=abc", "/admin", "/admin/users",
                           "/aikosten", "/signup", "/register", "/register/"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, kIndex);
    EXPECT_EQ(res.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res.header("Cache-Control"), "no-cache");
  }
  for (std::string path : {"/unknown", "/administrator", "/assets/missing.js", "/assets/",
                           "/api-docs"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_EQ(res.status, 404);
    EXPECT_NE(res.body, kIndex);
  }
}

TEST(StaticFiles, PathsCannotLeaveTheRoot) {
  TestService svc;
  for (std::string path :
       {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
        "/assets/%2E%2E/%2e%2e/secret.txt", "/..%2fsecret.txt", "/assets/..%2f..%2fsecret.txt",
        "/..%5csecret.txt", "/./index.html", "/admin/../../secret.txt"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_GE(res.status, 400);
    EXPECT_LT(res.status, 500);
    EXPECT_EQ(res.body.find("SECRET"), std::string::npos);
  }
}

TEST(StaticFiles, DownloadsComeFromTheirOwnFolderWithoutFallback) {
  TempDir downloads;
  writeFile(downloads.path() / "latest.json", "{\"version\":\"0.5.0\"}");
  writeFile(downloads.path() / "tarvel-0.5.0.tar.gz", "installer");
  TestService svc([&](Config& config) { config.downloadsDir = downloads.path(); });

  auto manifest = svc.get("/downloads/latest.json");
  EXPECT_EQ(manifest.status, 200);
  EXPECT_EQ(manifest.body, "{\"version\":\"0.5.0\"}");
  EXPECT_EQ(manifest.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(svc.get("/downloads/tarvel-0.5.0.tar.gz").body, "installer");
  // A missing manifest must not turn into the interface's entry document.
  for (std::string path : {"/downloads/missing.json", "/downloads/", "/downloads/../index.html",
                           "/downloads/%2e%2e/secret.txt"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_GE(res.status, 400);
    EXPECT_EQ(res.body.find("<title>"), std::string::npos);
    EXPECT_EQ(res.body.find("SECRET"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvel::ls::test
