#pragma once
// The self-update steps, each blocking (worker threads only): read the manifest, download and
// verify the installer, replace the installed executable.
#include <optional>
#include <string>
#include <variant>

#include "core/update_manifest.hpp"

namespace tarvel::host {

struct UpdaterSettings {
  std::string endpoint;      // the manifest's address
  std::string public_key;    // minisign public key (base64 of the key file); empty: updates off
  std::string current_version;
  std::string install_path;  // the executable an update replaces
  bool allow_loopback_http = false;  // test builds: a manifest served on this computer over http
};

struct VerifiedInstaller {
  std::string version;
  std::string bytes;
};

std::variant<UpdateOffer, NoUpdate, std::string> check_for_update(const UpdaterSettings& settings);

// Downloads the offer's installer and checks its signature; an error text when either fails.
std::variant<VerifiedInstaller, std::string> download_update(const UpdaterSettings& settings, const UpdateOffer& offer);

// Verifies `bytes` against the offer without downloading (shared by download_update and tests).
// The signed trusted comment must name the offered version and platform, so that an older signed
// build cannot be offered as a newer one.
std::optional<std::string> verify_installer(const UpdaterSettings& settings, const UpdateOffer& offer,
                                            const std::string& bytes);

// The installer is the program's executable: written beside the installed one, then renamed over
// it, so a failure leaves the old installation in place. Returns an error text or nullopt.
std::optional<std::string> install_update(const UpdaterSettings& settings, const VerifiedInstaller& installer);

}  // namespace tarvel::host
