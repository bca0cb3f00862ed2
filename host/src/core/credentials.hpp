#pragma once
// The operating system's credential store, as the host commands see it.
#include <optional>
#include <string>

namespace tarvel::host {

struct SecretResult {
  std::optional<std::string> value;  // get: the secret, or nullopt when none is stored
  std::optional<std::string> error;  // set when the store did not answer or refused
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Blocking; the host calls these from worker threads.
  virtual SecretResult get(const std::string& name) = 0;
  virtual SecretResult set(const std::string& name, const std::string& value) = 0;
  virtual SecretResult remove(const std::string& name) = 0;
};

// Secret names: 1..128 of letters, digits, '.', '_', '-' and ':'.
bool valid_secret_name(const std::string& name);

}  // namespace tarvel::host
