/*
 * Decides from a manifest's text whether a newer version is on offer and gathers what its download
 * needs. Versions are compared before the installer entry is looked at, so a manifest that is not
 * newer gives NoUpdate even when that entry is incomplete.
 */
#include "core/update_manifest.hpp"

#include "core/semver.hpp"

namespace tarvel::host {

using json = nlohmann::json;

namespace {

// A missing field and one of the wrong type both come back empty. For the url and signature that
// ends in an error below; the date and notes may stay empty.
std::string text_field(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::variant<UpdateOffer, NoUpdate, ManifestError> read_manifest(std::string_view text, std::string_view current,
                                                                  std::string_view platform) {
  // With exceptions turned off, bad JSON yields a discarded value instead of a throw.
  json m = json::parse(text, nullptr, false);
  if (m.is_discarded() || !m.is_object()) return ManifestError{"the update manifest is not a JSON object"};
  if (!m.contains("version") || !m["version"].is_string())
    return ManifestError{"the update manifest has no version"};
  std::string offered = m["version"].get<std::string>();
  auto v = parse_version(offered);
  if (!v) return ManifestError{"the update manifest's version \"" + offered + "\" is not a semantic version"};
  auto running = parse_version(current);
  if (!running) return ManifestError{"the running version \"" + std::string(current) + "\" is not a semantic version"};
  // Running 1.3.0, an offer of 1.3.0 or 1.3.0-rc is no update.
  if (compare_versions(*v, *running) <= 0) return NoUpdate{};

  // The platform table wins; a manifest without one serves its single installer at the top level.
  const json* entry = &m;
  if (auto p = m.find("platforms"); p != m.end() && !p->is_null()) {
    if (!p->is_object()) return ManifestError{"the update manifest's platforms is not an object"};
    auto e = p->find(platform);
    if (e == p->end()) return ManifestError{"the update manifest has no entry for " + std::string(platform)};
    if (!e->is_object()) return ManifestError{"the update manifest's entry for " + std::string(platform) + " is not an object"};
    // Points into m, so m must stay alive and unchanged until the offer is built.
    entry = &*e;
  }
  // The version is kept as the manifest wrote it, a leading "v" included, and verify_installer
  // looks for that same text in the signature's comment.
  UpdateOffer offer{offered, std::string(current), text_field(m, "pub_date"), text_field(m, "notes"),
                    text_field(*entry, "url"), text_field(*entry, "signature"), m, std::string(platform)};
  if (offer.url.empty()) return ManifestError{"the update manifest names no installer url for " + std::string(platform)};
  if (offer.signature.empty()) return ManifestError{"the update manifest names no signature for " + std::string(platform)};
  return offer;
}

json offer_to_json(const UpdateOffer& o) {
  // An empty date or notes text becomes JSON null.
  return json{{"version", o.version}, {"currentVersion", o.current_version}, {"date", o.date.empty() ? json() : json(o.date)},
              {"body", o.notes.empty() ? json() : json(o.notes)}, {"rawJson", o.raw}};
}

}  // namespace tarvel::host
