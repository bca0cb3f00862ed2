/*
 * Follows an update from version comparison through manifest reading and signature checks to the
 * replaced executable. The early tests feed the parsing and verifying functions with tables of
 * inputs. UpdaterFlow then joins them: check_for_update yields an offer, download_update turns it
 * into a VerifiedInstaller or an error text, and install_update writes that over the executable. A
 * loopback server plays the update host, and its answers change between the steps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/minisign.hpp"
#include "core/semver.hpp"
#include "core/update_manifest.hpp"
#include "core/updater.hpp"
#include "loopback_server.hpp"

using namespace tarvel::host;
using tarvel::host::testing::CannedResponse;
using tarvel::host::testing::LoopbackServer;

namespace {

// Opened as binary so signed bytes stay unchanged. A fixture that cannot be opened comes back as
// an empty string.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TARVEL_UPDATE_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packs three bytes into 24 bits and emits four 6-bit digits, with '=' where input ran out: "ab"
// gives "YWI=". The casts to unsigned char keep bytes from 0x80 up from sign-extending into the
// neighbouring digits.
std::string base64(const std::string& s) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < s.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(s[i]) << 16;
    if (i + 1 < s.size()) v |= static_cast<unsigned char>(s[i + 1]) << 8;
    if (i + 2 < s.size()) v |= static_cast<unsigned char>(s[i + 2]);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += i + 1 < s.size() ? t[(v >> 6) & 63] : '=';
    out += i + 2 < s.size() ? t[v & 63] : '=';
  }
  return out;
}

}  // namespace

TEST(Update, VersionOrder) {
  struct Row {
    const char *a, *b;
    int expected;
  };
  // The rows follow semantic versioning: numbers compare as numbers (beta.2 is below beta.11), a
  // pre-release is below its release, a numeric identifier is below a word, a shorter list is
  // below a longer one with the same start, and build metadata is ignored. A leading v is accepted
  // too.
  for (const Row& r : std::vector<Row>{{"0.4.5", "0.4.5", 0},
                                       {"0.4.6", "0.4.5", 1},
                                       {"0.4.4", "0.4.5", -1},
                                       {"0.10.0", "0.9.9", 1},
                                       {"1.0.0", "0.99.99", 1},
                                       {"0.5.0-beta.1", "0.4.5", 1},
                                       {"0.4.5-beta.1", "0.4.5", -1},
                                       {"0.4.5-alpha", "0.4.5-beta", -1},
                                       {"0.4.5-beta.2", "0.4.5-beta.11", -1},
                                       {"0.4.5-1", "0.4.5-alpha", -1},
                                       {"0.4.5-alpha", "0.4.5-alpha.1", -1},
                                       {"0.4.5+build.7", "0.4.5", 0},
                                       {"v0.4.6", "0.4.5", 1}}) {
    auto a = parse_version(r.a), b = parse_version(r.b);
    ASSERT_TRUE(a && b) << r.a << " " << r.b;
    // The result must be exactly -1, 0 or 1; another negative or positive number would fail here.
    EXPECT_EQ(compare_versions(*a, *b), r.expected) << r.a << " vs " << r.b;
  }
  // Covers too few and too many parts, leading zeros, non-numeric parts, empty pre-release
  // identifiers and a leading space.
  for (const char* bad : {"", "0.4", "0.4.5.1", "01.4.5", "0.4.x", "0.4.5-", "0.4.5-01", "0.4.5-a..b", " 0.4.5"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(Update, ManifestEntries) {
  struct Row {
    const char* manifest;
    const char* expected;  // "none", the url of the offer, or the start of the error
  };
  // All rows are read as version 0.4.5 on linux-x86_64. An entry for the platform wins over the
  // top-level url, and the top-level url serves when there is no platforms object. The 0.4.5-rc.1
  // row gives no offer because a pre-release sorts below the installed release.
  const std::vector<Row> rows{
      {R"({"version":"0.4.5","platforms":{"linux-x86_64":{"url":"https://d/a","signature":"s"}}})", "none"},
      {R"({"version":"0.4.4","url":"https://d/a","signature":"s"})", "none"},
      {R"({"version":"0.4.5-rc.1","url":"https://d/a","signature":"s"})", "none"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://d/w","signature":"s"},
          "linux-x86_64":{"url":"https://d/l","signature":"s"}},"url":"https://d/top","signature":"s"})", "https://d/l"},
      {R"({"version":"0.5.0","url":"https://d/top","signature":"s","notes":"n","pub_date":"2026-01-01T00:00:00Z"})",
       "https://d/top"},
      {R"({"version":"0.5.0","platforms":{"windows-x86_64":{"url":"https://d/w","signature":"s"}}})",
       "error:the update manifest has no entry for linux-x86_64"},
      {R"({"version":"0.5.0","platforms":{"linux-x86_64":{"url":"https://d/l"}}})",
       "error:the update manifest names no signature"},
      {R"({"version":"0.5.0"})", "error:the update manifest names no installer url"},
      {R"({"version":"five","url":"u","signature":"s"})", "error:the update manifest's version \"five\""},
      {R"({"url":"u","signature":"s"})", "error:the update manifest has no version"},
      {R"([1,2])", "error:the update manifest is not a JSON object"},
      {R"({"version":"0.5.0",)", "error:the update manifest is not a JSON object"},
  };
  for (const Row& r : rows) {
    auto got = read_manifest(r.manifest, "0.4.5");
    // Folds the three possible results into one string, so a single prefix comparison covers them
    // all and a failure prints what came back.
    std::string text = std::holds_alternative<NoUpdate>(got)       ? "none"
                       : std::holds_alternative<UpdateOffer>(got) ? std::get<UpdateOffer>(got).url
                                                                  : "error:" + std::get<ManifestError>(got).message;
    EXPECT_TRUE(text.starts_with(r.expected)) << r.manifest << "\n got: " << text;
  }
  // Depends on the row order: index 4 is the entry with notes and pub_date, which come out as body
  // and date.
  auto offer = std::get<UpdateOffer>(read_manifest(rows[4].manifest, "0.4.5"));
  auto j = offer_to_json(offer);
  EXPECT_EQ(j["version"], "0.5.0");
  EXPECT_EQ(j["currentVersion"], "0.4.5");
  EXPECT_EQ(j["date"], "2026-01-01T00:00:00Z");
  EXPECT_EQ(j["body"], "n");
}

TEST(Update, Signatures) {
  const std::string file = fixture("installer.bin");
  const std::string pub = base64(fixture("key.pub"));
  // The key is the base64 of the whole key file, not just of its key line. 152 characters are 38
  // groups of four, that is 112 to 114 bytes.
  ASSERT_EQ(pub.size(), 152u);
  auto key = parse_minisign_key(pub);
  ASSERT_TRUE(key);
  auto other = parse_minisign_key(base64(fixture("other.pub")));
  ASSERT_TRUE(other);
  const std::string legacy = fixture("legacy.minisig"), prehashed = fixture("prehashed.minisig");
  // Swaps 12 characters for 12, so only the comment's text changes. The signature over the file
  // still holds, and the separate one that covers the trusted comment must catch the edit.
  std::string tampered_comment = prehashed;
  tampered_comment.replace(tampered_comment.find("tarvel 9.9.9"), 12, "tarvel 9.9.8");

  struct Row {
    std::string name;
    // Held by reference, so the parsed keys have to outlive the rows.
    const MinisignKey& key;
    std::string signature;
    std::string data;
    std::optional<std::string> error;
  };
  // In minisign, Ed signs the file itself and ED signs its BLAKE2b hash. Both kinds must pass, and
  // the signature may come as plain file text or as base64 of that text. The two tampered files,
  // one a byte longer and one a byte shorter, must fail under either scheme.
  const std::vector<Row> rows{
      {"plain Ed, raw file text", *key, legacy, file, std::nullopt},
      {"prehashed ED, base64 as in a manifest", *key, base64(prehashed), file, std::nullopt},
      {"tampered file (Ed)", *key, legacy, file + " ", "the signature does not match the file"},
      {"tampered file (ED)", *key, prehashed, file.substr(1), "the signature does not match the file"},
      {"wrong key", *other, prehashed, file, "the signature was made with a different key"},
      {"tampered trusted comment", *key, tampered_comment, file, "the signature's trusted comment does not match"},
      {"malformed: not base64", *key, "not a signature at all", file, "the signature is not a minisign signature"},
      {"malformed: truncated", *key, prehashed.substr(0, 120), file, "the signature is not a minisign signature"},
      {"empty", *key, "", file, "the signature is not a minisign signature"},
  };
  for (const Row& r : rows) EXPECT_EQ(minisign_verify(r.key, r.signature, r.data), r.error) << r.name;

  // A key id the file does not claim, with otherwise valid bytes, is refused before any check.
  MinisignKey wrong_id = *key;
  // Flips one bit of the id and leaves the key itself intact, so the signature would still verify;
  // only the id comparison can refuse it.
  wrong_id.key_id[0] ^= 1;
  EXPECT_EQ(minisign_verify(wrong_id, legacy, file), "the signature was made with a different key");
  for (const char* bad : {"", "abc", "RWR6xXqRjIk98Vhx"}) EXPECT_FALSE(parse_minisign_key(bad)) << bad;
}

// Gives each test an executable of its own, holding "old" with mode 0755, in a directory named
// after the process id. installed() reads it back, so a test can show that a refused update left
// it untouched and that an accepted one replaced it.
class UpdaterFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tarvel-update-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    exe = dir / "tarvel";
    std::ofstream(exe) << "old";
    std::filesystem::permissions(exe, std::filesystem::perms(0755));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string installed() {
    std::ifstream in(exe, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path dir, exe;
};

TEST_F(UpdaterFlow, CheckDownloadInstall) {
  const std::string file = fixture("installer.bin");
  std::string signature = base64(fixture("prehashed.minisig"));
  // The server's handler captures this and the manifest by reference, so assigning to them before
  // a call changes the next answer without a new server.
  int installer_status = 200;
  std::string manifest;
  LoopbackServer server([&](const std::string& head) {
    if (head.starts_with("GET /downloads/latest.json")) return CannedResponse{200, "", manifest};
    // Has to stand before the plain /tarvel-9.9.9 test, whose prefix matches this address as well.
    if (head.starts_with("GET /tarvel-9.9.9-tampered")) return CannedResponse{200, "", file + "#"};
    if (head.starts_with("GET /tarvel-0.4.0")) return CannedResponse{200, "", fixture("installer-0.4.0.bin")};
    if (head.starts_with("GET /elsewhere")) return CannedResponse{302, "Location: http://example.com/tarvel\r\n", ""};
    if (head.starts_with("GET /tarvel-9.9.9")) return CannedResponse{installer_status, "", installer_status == 200 ? file : "gone"};
    return CannedResponse{404, "", ""};
  });
  // The final true lets the server's plain http addresses through; with it off, the same addresses
  // are refused further down.
  UpdaterSettings s{server.url("/downloads/latest.json"), base64(fixture("key.pub")), "0.4.5", exe.string(), true};

  // The offered version equals the installed one, so there is no update even though the address
  // and signature are good.
  manifest = R"({"version":"0.4.5","url":")" + server.url("/tarvel-9.9.9") + R"(","signature":")" + signature + R"("})";
  EXPECT_TRUE(std::holds_alternative<NoUpdate>(check_for_update(s)));

  manifest = R"({"version":"9.9.9","platforms":{"linux-x86_64":{"url":")" + server.url("/tarvel-9.9.9") +
             R"(","signature":")" + signature + R"("}}})";
  auto checked = check_for_update(s);
  ASSERT_TRUE(std::holds_alternative<UpdateOffer>(checked));
  UpdateOffer offer = std::get<UpdateOffer>(checked);

  installer_status = 404;
  auto failed = download_update(s, offer);
  EXPECT_EQ(std::get<std::string>(failed), "Download request failed with status: 404");

  installer_status = 200;
  UpdateOffer wrong = offer;
  // The server adds one "#" to the signed installer here, while the signature stays the one from
  // the manifest.
  wrong.url = server.url("/tarvel-9.9.9-tampered");
  EXPECT_EQ(std::get<std::string>(download_update(s, wrong)), "the update was refused: the signature does not match the file");
  EXPECT_EQ(installed(), "old");

  // Signed builds offered as something they are not: an older version (a downgrade), another
  // platform's build, or a redirect away from the allowed addresses.
  struct Refusal {
    const char* name;
    std::string url, signature, error;
  };
  // For the first two rows a matching signature is not enough: its trusted comment names a version
  // and platform, and both must agree with the offer. The offer still says 9.9.9, so 0.4.0 is
  // refused as a downgrade. The last row shows that a redirect target has to meet the same address
  // rule as the first request.
  const std::vector<Refusal> refusals{
      {"older signed build", server.url("/tarvel-0.4.0"), base64(fixture("installer-0.4.0.minisig")),
       "the update was refused: its signature is for \"tarvel 0.4.0 linux-x86_64\", not for version 9.9.9 on linux-x86_64"},
      {"other platform's build", server.url("/tarvel-9.9.9"), base64(fixture("other-platform.minisig")),
       "the update was refused: its signature is for \"tarvel 9.9.9 linux-aarch64\", not for version 9.9.9 on linux-x86_64"},
      {"redirect to plain http elsewhere", server.url("/elsewhere"), signature,
       "Download request failed: only https addresses may be requested (http only on this computer): \"http://example.com/tarvel\""},
  };
  for (const Refusal& r : refusals) {
    UpdateOffer bad = offer;
    bad.url = r.url;
    bad.signature = r.signature;
    auto refused = download_update(s, bad);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << r.name;
    EXPECT_EQ(std::get<std::string>(refused), r.error) << r.name;
  }
  // No refusal may have touched the executable, so this runs before the one download that should
  // succeed.
  EXPECT_EQ(installed(), "old");

  // The untouched offer must still work after all the refusals, and only a VerifiedInstaller is
  // handed on to install_update.
  auto got = download_update(s, offer);
  ASSERT_TRUE(std::holds_alternative<VerifiedInstaller>(got));
  EXPECT_EQ(install_update(s, std::get<VerifiedInstaller>(got)), std::nullopt);
  EXPECT_EQ(installed(), file);
  // Replacing the contents must leave the file executable, or the updated program could not start.
  EXPECT_TRUE((std::filesystem::status(exe).permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none);

  s.allow_loopback_http = false;  // a release build: plain http is never an update source
  EXPECT_EQ(std::get<std::string>(check_for_update(s)),
            "the update manifest could not be fetched: only https addresses may be requested: \"" + s.endpoint + "\"");
  // The address rule is applied again at download time, so an offer obtained while http was
  // allowed does not get past it.
  EXPECT_EQ(std::get<std::string>(download_update(s, offer)),
            "Download request failed: only https addresses may be requested: \"" + offer.url + "\"");
  s.allow_loopback_http = true;

  s.public_key = "";
  EXPECT_EQ(std::get<std::string>(check_for_update(s)), "updates are off: this build has no update public key");
  s.public_key = base64(fixture("key.pub"));
  // The key is back in place and the server answers 404 for any path it does not know, so this
  // reaches the fetch and reports its status.
  s.endpoint = server.url("/missing.json");
  EXPECT_EQ(std::get<std::string>(check_for_update(s)), "the update manifest could not be fetched: status 404");
}
