/*
 * Takes an update from manifest to installed file in three steps. check_for_update yields an
 * offer, download_update fetches and verifies its installer, and install_update writes the bytes
 * over the installed file. install_update does not verify again: it relies on download_update
 * building a VerifiedInstaller only after verify_installer has passed. Between the steps, data
 * travels only in the settings and the returned values.
 */
#include "core/updater.hpp"

#include <vector>

#include "core/http_fetch.hpp"
#include "core/minisign.hpp"
#include "core/save_file.hpp"

namespace tarvel::host {
namespace {

constexpr std::size_t kManifestLimit = 1024 * 1024;
constexpr std::size_t kInstallerLimit = 512 * 1024 * 1024;

// Whole words, so that "1.2.3" does not pass for "1.2.30".
bool names(const std::string& comment, const std::string& word) {
  // A hit inside a longer word is passed over and the search goes on behind it: in "1.2.30 1.2.3"
  // only the second hit counts. The word must not be empty, since the search advances by its
  // length.
  size_t at = 0;
  while ((at = comment.find(word, at)) != std::string::npos) {
    size_t end = at + word.size();
    bool starts = at == 0 || comment[at - 1] == ' ' || comment[at - 1] == '\t';
    bool ends = end == comment.size() || comment[end] == ' ' || comment[end] == '\t';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

std::variant<HttpResponse, HttpError> fetch(const UpdaterSettings& s, HttpRequest req) {
  return http_fetch_checked(std::move(req), [&s](const std::string& url) {
    return insecure_address(url, s.allow_loopback_http);
  });
}

}  // namespace

std::variant<UpdateOffer, NoUpdate, std::string> check_for_update(const UpdaterSettings& s) {
  // The key is checked before any request is made, so a build that could not verify an installer
  // does not ask for one.
  if (s.public_key.empty()) return std::string("updates are off: this build has no update public key");
  if (!parse_minisign_key(s.public_key)) return std::string("the update public key of this build is not a minisign key");
  HttpRequest req;
  req.url = s.endpoint;
  req.max_bytes = kManifestLimit;
  req.headers = {{"Accept", "application/json"}};
  auto result = fetch(s, req);
  if (auto* e = std::get_if<HttpError>(&result)) return "the update manifest could not be fetched: " + e->message;
  auto& r = std::get<HttpResponse>(result);
  if (r.status < 200 || r.status > 299)
    return "the update manifest could not be fetched: status " + std::to_string(r.status);
  auto read = read_manifest(r.body, s.current_version);
  if (auto* e = std::get_if<ManifestError>(&read)) return e->message;
  if (std::holds_alternative<NoUpdate>(read)) return NoUpdate{};
  return std::get<UpdateOffer>(std::move(read));
}

std::optional<std::string> verify_installer(const UpdaterSettings& s, const UpdateOffer& offer, const std::string& bytes) {
  auto key = parse_minisign_key(s.public_key);
  if (!key) return "the update public key of this build is not a minisign key";
  std::string comment;
  if (auto why = minisign_verify(*key, offer.signature, bytes, &comment)) return "the update was refused: " + *why;
  // A valid signature shows only that the key signed these bytes. The comment must also name the
  // offered version and platform, or a signed installer of another version could pass for this
  // one.
  if (!names(comment, offer.version) || !names(comment, offer.platform))
    return "the update was refused: its signature is for \"" + comment + "\", not for version " + offer.version +
           " on " + offer.platform;
  return std::nullopt;
}

std::variant<VerifiedInstaller, std::string> download_update(const UpdaterSettings& s, const UpdateOffer& offer) {
  HttpRequest req;
  req.url = offer.url;
  req.max_bytes = kInstallerLimit;
  // Fifteen minutes in milliseconds, as an installer may be up to 512 MiB.
  req.timeout_ms = 15 * 60 * 1000;
  auto result = fetch(s, req);
  if (auto* e = std::get_if<HttpError>(&result)) return "Download request failed: " + e->message;
  auto& r = std::get<HttpResponse>(result);
  if (r.status < 200 || r.status > 299) return "Download request failed with status: " + std::to_string(r.status);
  // Must come before the return, which moves the bytes into the type that install_update accepts.
  if (auto why = verify_installer(s, offer, r.body)) return *why;
  return VerifiedInstaller{offer.version, std::move(r.body)};
}

std::optional<std::string> install_update(const UpdaterSettings& s, const VerifiedInstaller& installer) {
  if (s.install_path.empty()) return "no installation to update";
  // save_file takes a byte vector, so the installer is briefly in memory twice.
  std::vector<std::uint8_t> bytes(installer.bytes.begin(), installer.bytes.end());
  // save_file keeps the mode of the file it replaces: the new executable stays executable.
  if (auto error = save_file(s.install_path, bytes)) return "the update could not be installed: " + *error;
  return std::nullopt;
}

}  // namespace tarvel::host
