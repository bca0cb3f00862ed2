// Accounts and sessions: registration, password sign-in, one-time sign-in tokens, session tokens.
// Only hashes of tokens are stored. Addresses are unique and looked up in their case-folded form.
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
  // A token for the desktop program travels straight from the browser to it.
  static constexpr std::chrono::minutes kDesktopTokenLifetime{2};

  // Gives accounts stored before addresses were case-folded their lookup key.
  UserStore(Database& db, PasswordCost cost, const Clock& clock);

  // The email must be a normalised address (see normalisedAddress). Nothing when the address is
  // taken (up to Unicode case).
  std::optional<User> create(const std::string& email, const std::optional<std::string>& password,
                             const std::optional<std::string>& displayName);
  // Nothing when the address is unknown, has no password, or the password is wrong.
  std::optional<User> checkPassword(const std::string& email, const std::string& password);
  // False also when the user has no password.
  bool passwordMatches(std::int64_t userId, const std::string& password);
  std::optional<User> findById(std::int64_t id);
  std::optional<User> findByEmail(const std::string& email);
  // Sets the password and ends every other session and unused sign-in token of the user, so a
  // token taken before the change stops working; keepSessionHash is the caller's own session.
  void setPassword(std::int64_t userId, const std::string& password,
                   const std::string& keepSessionHash);

  // Also removes expired sessions.
  std::string startSession(std::int64_t userId);
  std::optional<Session> sessionForToken(const std::string& token);
  void endSession(const std::string& token);

  // A token bound to a state is redeemed only together with that state.
  std::string issueLoginToken(std::int64_t userId,
                              std::chrono::milliseconds lifetime = kLoginTokenLifetime,
                              const std::optional<std::string>& state = std::nullopt);
  // Redeems a one-time token: valid once, before it expires, with the state it was issued for.
  std::optional<User> redeemLoginToken(const std::string& token,
                                       const std::optional<std::string>& state = std::nullopt);

 private:
  const std::string& dummyHash();

  Database& db_;
  PasswordCost cost_;
  const Clock& clock_;
  std::once_flag dummyOnce_;
  std::string dummyHash_;
};

}  // namespace tarvel::ls
