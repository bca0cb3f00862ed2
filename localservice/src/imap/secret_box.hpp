// Passwords of mailboxes at rest: sealed with a key that lives in its own file beside the data
// (owner-only), so the database alone gives nothing away.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::ls::imap {

class SecretBox {
 public:
  // Reads the key file, or makes it (mode 0600) on first use.
  explicit SecretBox(const std::filesystem::path& keyFile);
  ~SecretBox();
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  // nonce + ciphertext
  std::string seal(std::string_view plain) const;
  // Nothing when the text was not sealed with this key or was changed.
  std::optional<std::string> open(std::string_view sealed) const;

 private:
  unsigned char key_[32];
};

}  // namespace tarvel::ls::imap
