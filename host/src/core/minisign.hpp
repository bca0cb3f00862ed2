#pragma once
// Verification of minisign signatures (Ed25519, plain "Ed" or BLAKE2b-prehashed "ED"), including
// the signature over the trusted comment.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::host {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Accepts the base64 text of a public-key file (the build setting), the file's text itself, or
// its bare base64 key line. nullopt when none of these fits.
std::optional<MinisignKey> parse_minisign_key(std::string_view text);

// Verifies `data` against a signature file's text (or the base64 text of that file).
// Returns an error message, or nullopt when the signature is good; then `trusted_comment`, when
// given, receives the signed comment.
std::optional<std::string> minisign_verify(const MinisignKey& key, std::string_view signature, std::string_view data,
                                           std::string* trusted_comment = nullptr);

// Standard base64 (with padding); nullopt on anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace tarvel::host
