// The built interface's files: content types, caching, interface paths, and the root boundary.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "content_security_policy.hpp"
#include "harness.hpp"
#include "static_files.hpp"

namespace tarvel::ls::test {
namespace {

// Starts an in-process service for a test, requests paths over HTTP, and checks the status,
// headers and body of what comes back. The constant below is the entry document the tests expect
// for interface paths, so it must stay byte for byte equal to the index page that TestService
// serves by default. Tests that need other files write them in the callback given to TestService,
// which receives the Config with its web root already filled in. Stored compressed forms are told
// from freshly compressed ones by comparing bodies with bytes prepared in the test.
const std::string kIndex = "<!doctype html><title>Tarvel</title><div id=\"root\"></div>";

// A script large enough to be worth compressing, with text that compresses differently per setting.
std::string bundleText(int seed) {
  // The result depends only on the seed, so a test can rebuild or compare it exactly. The product
  // is taken before the remainder: with seed 7, i = 140 gives 980 % 977 = 3 and the line declares
  // v3 = "19600". Names repeat over 2000 lines, which is harmless because the text is only served
  // and never run.
  std::string text;
  for (int i = 0; i < 2000; ++i)
    text += "export const v" + std::to_string(i * seed % 977) + " = \"" + std::to_string(i * i) +
            "\";\n";
  return text;
}

// Offers several codings at once; the tests that send it to compressible files expect br to win.
const Headers kBrowser = {{"Accept-Encoding", "gzip, deflate, br, zstd"}};

TEST(StaticFiles, ServedWithContentTypeAndCaching) {
  TestService svc;
  struct Case {
    std::string path, type, cache;
  };
  // The max-age is in seconds: 365 * 24 * 3600 = 31536000, one year.
  const std::string immutable = "public, max-age=31536000, immutable";
  // In this table the folder decides the caching, not the look of the name: inter-latin.woff2
  // carries no hash and is still immutable because it lies under /assets/. The entry document has
  // to be no-cache, or a browser could keep a page that names old assets.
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
  // The explicit length of 8 is needed because the data starts with a zero byte; without it the
  // string would be built as empty.
  EXPECT_EQ(svc.get("/assets/tarvel-engine-9a8b.wasm").body, std::string("\0asm\1\0\0\0", 8));
}

TEST(StaticFiles, ContentTypeTable) {
  // Calls the lookup directly, without a service. The last extension counts, so a.js.map is JSON
  // and not JavaScript, and a name with an unlisted extension or none at all falls back to
  // application/octet-stream.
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
  // Covers a query string, a nested path and a trailing slash, none of which may change the
  // answer.
  for (std::string path : {"/desktop-login", "/desktop-login?state=abc", "/admin", "/admin/users",
                           "/aikosten", "/signup", "/register", "/register/"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, kIndex);
    EXPECT_EQ(res.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res.header("Cache-Control"), "no-cache");
  }
  // Near misses: /administrator shares its first letters with /admin but is a different segment,
  // so a plain prefix comparison would wrongly match it. A missing asset must be a 404 too, since
  // a script tag that received HTML would fail in a confusing way.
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
  // The encoded forms matter because %2e is a dot, %2f a slash and %5c a backslash.
  // "/assets/..%2f..%2fsecret.txt" decodes to "/assets/../../secret.txt", one level above the
  // root, so a check made only before decoding would miss it. "/./index.html" never leaves the
  // root, yet it is expected to be refused as well.
  for (std::string path :
       {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
        "/assets/%2E%2E/%2e%2e/secret.txt", "/..%2fsecret.txt", "/assets/..%2f..%2fsecret.txt",
        "/..%5csecret.txt", "/./index.html", "/admin/../../secret.txt"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    // Any 4xx will do; the range keeps out both a served file and a server error.
    EXPECT_GE(res.status, 400);
    EXPECT_LT(res.status, 500);
    // The search is case-sensitive, so an error text that repeats the requested "secret.txt" does
    // not trip it.
    EXPECT_EQ(res.body.find("SECRET"), std::string::npos);
  }
}

TEST(StaticFiles, DownloadsComeFromTheirOwnFolderWithoutFallback) {
  // Declared before the service, so it is destroyed after it and the folder object outlives its
  // user.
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
    // The entry document contains a title element, so finding none shows that no fallback took
    // place.
    EXPECT_EQ(res.body.find("<title>"), std::string::npos);
    EXPECT_EQ(res.body.find("SECRET"), std::string::npos);
  }
}

TEST(StaticFiles, StoredFormsServedByAcceptEncoding) {
  const std::string bundle = bundleText(7);
  // Stored forms at other settings than the quick ones, so serving them is told from compressing.
  const std::string br = brotliCompress(bundle, 11);
  const std::string gz = gzipCompress(bundle, 1);
  // The source is written before its compressed forms, because a stored form older than its source
  // is passed over.
  TestService svc([&](Config& config) {
    writeFile(config.webRoot / "assets" / "app-5e6f.js", bundle);
    writeFile(config.webRoot / "assets" / "app-5e6f.js.br", br);
    writeFile(config.webRoot / "assets" / "app-5e6f.js.gz", gz);
  });
  // An empty coding stands for an answer sent without compression.
  struct Case {
    std::string acceptEncoding, coding, body;
  };
  const std::vector<Case> cases = {
      {"gzip, deflate, br, zstd", "br", br},
      {"gzip", "gzip", gz},
      {"br;q=0, gzip;q=0.5", "gzip", gz},
      {"", "", bundle},
      {"br;q=0, gzip;q=0", "", bundle},
  };
  // Five answers give three distinct values: one for br, one shared by both gzip cases and one
  // shared by both plain cases.
  std::set<std::string> etags;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.acceptEncoding);
    auto res = svc.get("/assets/app-5e6f.js", {{"Accept-Encoding", c.acceptEncoding}});
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Content-Encoding"), c.coding);
    // Compared inside EXPECT_TRUE so that a mismatch does not print whole compressed bodies.
    EXPECT_TRUE(res.body == c.body);
    EXPECT_TRUE(res.decoded() == bundle);
    EXPECT_EQ(res.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_EQ(res.header("Content-Type"), "text/javascript; charset=utf-8");
    // Expected on the plain answers too, or a shared cache could hand one client's form to
    // another.
    EXPECT_EQ(res.header("Vary"), "Accept-Encoding");
    EXPECT_EQ(res.header("Cache-Control"), "public, max-age=31536000, immutable");
    etags.insert(res.header("ETag"));
  }
  EXPECT_EQ(etags.size(), 3u) << "one validator per encoded form";

  // HEAD must announce the length of the form GET would send, here the brotli one, while sending
  // no body.
  auto head = svc.send("HEAD", "/assets/app-5e6f.js", "", kBrowser);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), std::to_string(br.size()));
  EXPECT_TRUE(head.body.empty());
}

TEST(StaticFiles, FilesWithoutUsableStoredFormsAreCompressedQuickly) {
  const std::string bundle = bundleText(3);
  TestService svc([&](Config& config) {
    writeFile(config.webRoot / "assets" / "plain-1a.js", bundle);
    writeFile(config.webRoot / "assets" / "stale-2b.js", bundle);
    // Left from an earlier build: older than the file it sits beside.
    auto stale = config.webRoot / "assets" / "stale-2b.js.br";
    // The content differs from the source on purpose: if this form were served, the decoded body
    // would be one short line instead of the bundle.
    writeFile(stale, brotliCompress("export const old = 1;", 11));
    // The time is set relative to the source file, not to the current time. Without this step the
    // form, written last, would not count as older.
    std::filesystem::last_write_time(
        stale, std::filesystem::last_write_time(config.webRoot / "assets" / "stale-2b.js") -
                   std::chrono::hours(1));
  });
  for (std::string path : {"/assets/plain-1a.js", "/assets/stale-2b.js"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path, kBrowser);
    EXPECT_EQ(res.header("Content-Encoding"), "br");
    EXPECT_LT(res.body.size(), bundle.size());
    EXPECT_TRUE(res.decoded() == bundle);
    EXPECT_EQ(res.header("Vary"), "Accept-Encoding");
  }
  // Small files and types that do not compress go as they are.
  for (std::string path : {"/assets/index-3f2a1c.js", "/assets/inter-latin.woff2"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path, kBrowser);
    EXPECT_EQ(res.status, 200);
    EXPECT_FALSE(res.hasHeader("Content-Encoding"));
    // These go out in one form whatever the client accepts, so there is nothing to vary on.
    EXPECT_FALSE(res.hasHeader("Vary"));
  }
}

TEST(StaticFiles, RevalidationWithTheEtag) {
  const std::string bundle = bundleText(5);
  // Wrapping the bundle in an HTML comment makes the page large enough to compress; the generated
  // text holds no hyphens that could end the comment early.
  const std::string page = kIndex + "<!--" + bundle + "-->";
  TestService svc([&](Config& config) {
    writeFile(config.webRoot / "index.html", page);
    writeFile(config.webRoot / "index.html.br", brotliCompress(page, 11));
  });
  auto first = svc.get("/", kBrowser);
  ASSERT_EQ(first.status, 200);
  const std::string etag = first.header("ETag");
  ASSERT_FALSE(etag.empty());

  struct Case {
    Headers headers;
    int status;
  };
  // The tag belongs to the br form, so most cases ask for br again. If-None-Match may hold a list,
  // a W/ prefix is ignored in the comparison, and * matches whatever form exists.
  const std::vector<Case> cases = {
      {{{"Accept-Encoding", "br"}, {"If-None-Match", etag}}, 304},
      {{{"Accept-Encoding", "br"}, {"If-None-Match", "\"other\", W/" + etag}}, 304},
      {{{"Accept-Encoding", "br"}, {"If-None-Match", "*"}}, 304},
      // The same file in another coding is another representation.
      {{{"If-None-Match", etag}}, 200},
      {{{"Accept-Encoding", "br"}, {"If-None-Match", "\"other\""}}, 200},
  };
  // The tag came from "/" but is sent to /admin: both give the same entry document, so the
  // validator must hold across interface paths.
  for (const auto& c : cases) {
    // HEAD answers like GET; the test client would wait for a 304's announced body.
    auto res = svc.send("HEAD", "/admin", "", c.headers);
    EXPECT_EQ(res.status, c.status) << c.headers.back().second;
    if (c.status == 304) {
      EXPECT_EQ(res.header("ETag"), etag);
      // The raw body of the first answer is still encoded, so this is the brotli size and not the
      // page's.
      EXPECT_EQ(res.header("Content-Length"), std::to_string(first.body.size()));
      EXPECT_EQ(res.header("Cache-Control"), "no-cache");
    }
  }
}

TEST(StaticFiles, InterfacePagesCarryTheContentSecurityPolicy) {
  TestService svc;
  const std::string policy(kContentSecurityPolicy);
  // 'wasm-unsafe-eval' lets the page compile WebAssembly without allowing eval for JavaScript.
  for (const char* directive : {"default-src 'self'", "script-src 'self' 'wasm-unsafe-eval'",
                                "object-src 'none'", "base-uri 'none'", "frame-ancestors 'none'"})
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
  EXPECT_EQ(policy.find('#'), std::string::npos) << "comment lines stay out of the header";

  // The SVG is included because a browser can open it as a document of its own, where scripts
  // inside it would otherwise run.
  for (std::string path : {"/", "/index.html", "/desktop-login?state=abc", "/logo.svg"}) {
    SCOPED_TRACE(path);
    auto res = svc.get(path);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Content-Security-Policy"), policy);
  }
}

}  // namespace
}  // namespace tarvel::ls::test
