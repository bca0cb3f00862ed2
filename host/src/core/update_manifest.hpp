#pragma once
// Reading the update manifest (latest.json) and choosing this platform's installer.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvel::host {

inline constexpr const char* kUpdatePlatform = "linux-x86_64";

struct UpdateOffer {
  std::string version;
  std::string current_version;
  std::string date;   // pub_date, may be empty
  std::string notes;  // may be empty
  std::string url;
  std::string signature;
  nlohmann::json raw;
  std::string platform;  // the platforms entry the installer came from
};

struct NoUpdate {};
struct ManifestError {
  std::string message;
};

// An offer when the manifest names a version strictly greater than `current` with an installer
// for `platform`; NoUpdate when it does not; ManifestError when the manifest is unusable.
std::variant<UpdateOffer, NoUpdate, ManifestError> read_manifest(std::string_view text, std::string_view current,
                                                                  std::string_view platform = kUpdatePlatform);

nlohmann::json offer_to_json(const UpdateOffer& offer);

}  // namespace tarvel::host
