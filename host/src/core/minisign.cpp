/*
 * Reads minisign keys and signature files and checks them with libsodium. Both kinds of input pass
 * through file_text, which accepts a file's text or its base64 form, and are then split into lines
 * whose position gives their meaning. minisign_verify first checks format, algorithm and key id,
 * then the signature over the data, and last the one over the trusted comment. Malformed input
 * gives nullopt or an error message; an exception comes only from a libsodium that cannot start.
 */
#include "core/minisign.hpp"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace tarvel::host {
namespace {

void init_sodium() {
  // Initialised once, thread-safely, as a static local. sodium_init returns 1 when it was already
  // done, which counts as ready.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  return s;
}

// Splits at line feeds and drops one carriage return per line, so "a\r\nb\n" gives "a" and "b".
// Empty lines at the end are removed, but those in between stay and keep their index. The views
// point into s, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // Runs one step past the end so that a last line without a line feed is also taken.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\n') {
      auto line = s.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      out.push_back(line);
      start = i + 1;
    }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// Ends with the space, so what follows it is exactly the comment text that was signed.
constexpr std::string_view kTrusted = "trusted comment: ";

// The manifest and the build setting carry whole files as base64; a raw file is accepted too.
std::optional<std::string> file_text(std::string_view text) {
  text = trim(text);
  if (text.starts_with(kUntrusted)) return std::string(text);
  auto decoded = base64_decode(text);
  if (decoded && trim(*decoded).starts_with(kUntrusted)) return decoded;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  init_sodium();
  text = trim(text);
  // Room for the largest result: 56 characters reserve 45 bytes, of which a key line uses 42. The
  // real length is set below.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &len,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The key line decodes to 42 bytes: 2 for the algorithm "Ed", 8 for the key id and 32 for the
// public key. In a whole file it is the second line, after the comment.
std::optional<MinisignKey> parse_minisign_key(std::string_view text) {
  std::string key_line;
  if (auto file = file_text(text)) {
    auto lines = lines_of(*file);
    if (lines.size() < 2) return std::nullopt;
    key_line = std::string(trim(lines[1]));
  } else {
    key_line = std::string(trim(text));
  }
  auto raw = base64_decode(key_line);
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::nullopt;
  MinisignKey key;
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.public_key.begin());
  return key;
}

std::optional<std::string> minisign_verify(const MinisignKey& key, std::string_view signature, std::string_view data,
                                           std::string* trusted_comment) {
  init_sodium();
  auto file = file_text(signature);
  if (!file) return "the signature is not a minisign signature";
  // The lines are views into file, which therefore has to stay alive to the end. In order they
  // hold the untrusted comment, the signature, the trusted comment and the signature over that
  // comment.
  auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return "the signature is not a minisign signature";
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the Ed25519 signature.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return "the signature is not a minisign signature";
  std::string alg = sig->substr(0, 2);
  if (alg != "Ed" && alg != "ED") return "the signature uses an unknown algorithm";
  // Comparing ids first lets a wrong key be reported as such, not as a damaged file.
  if (sig->compare(2, 8, reinterpret_cast<const char*>(key.key_id.data()), 8) != 0)
    return "the signature was made with a different key";
  const auto* sig_bytes = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  std::string digest;
  std::string_view message = data;
  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself. digest is declared
  // outside this block because message goes on pointing into it.
  if (alg == "ED") {
    digest.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
    message = digest;
  }
  if (crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                  key.public_key.data()) != 0)
    return "the signature does not match the file";

  // The trusted comment is covered by a second signature over signature bytes + comment.
  std::string signed_comment(sig->data() + 10, 64);
  signed_comment += lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return "the signature's trusted comment does not match";
  // Written only after both signatures matched, so on an error the caller's string is unchanged.
  if (trusted_comment) *trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  return std::nullopt;
}

}  // namespace tarvel::host
