// Accounts and sessions: registration, password sign-in, one-time sign-in tokens, session tokens.
// Only hashes of tokens are stored.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "api.hpp"
#include "clock.hpp"
#include "crypto.hpp"
#include "database.hpp"

namespace tarvel::ls {

struct User {
  std::int64_t id = 0;
  std::string email;
  std::optional<std::string> displayName;
  bool hasPassword = false;
  std::string createdAt;
};

json toJson(const User& user);

struct NewSession {
  std::string token;  // shown once, to the caller
  User user;
};

class UserStore {
 public:
  static constexpr std::chrono::hours kSessionLifetime{24 * 30};
  static constexpr std::chrono::minutes kLoginTokenLifetime{5};

  UserStore(Database& db, PasswordCost cost, const Clock& clock)
      : db_(db), cost_(cost), clock_(clock) {}

  // Nothing when the address is taken (case-insensitively).
  std::optional<User> create(const std::string& email, const std::optional<std::string>& password,
                             const std::optional<std::string>& displayName);
  // Nothing when the address is unknown, has no password, or the password is wrong.
  std::optional<User> checkPassword(const std::string& email, const std::string& password);
  std::optional<User> findById(std::int64_t id);
  std::optional<User> findByEmail(const std::string& email);
  void setPassword(std::int64_t userId, const std::string& password);

  std::string startSession(std::int64_t userId);
  std::optional<Session> sessionForToken(const std::string& token);
  void endSession(const std::string& token);

  std::string issueLoginToken(std::int64_t userId,
                              std::chrono::milliseconds lifetime = kLoginTokenLifetime);
  // Redeems a one-time token: valid once, before it expires.
  std::optional<User> redeemLoginToken(const std::string& token);

 private:
  const std::string& dummyHash();

  Database& db_;
  PasswordCost cost_;
  const Clock& clock_;
  std::once_flag dummyOnce_;
  std::string dummyHash_;
};

}  // namespace tarvel::ls
