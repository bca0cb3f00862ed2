#pragma once
#include "core/credentials.hpp"

namespace tarvel::host {

// The desktop's Secret Service (GNOME Keyring, KWallet) through libsecret.
class SecretServiceStore final : public CredentialStore {
 public:
  SecretResult get(const std::string& name) override;
  SecretResult set(const std::string& name, const std::string& value) override;
  SecretResult remove(const std::string& name) override;
};

}  // namespace tarvel::host
