// Secrets: random tokens, their stored form, and password hashing (Argon2id).
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvel::ls {

// Interactive: libsodium's interactive limits, for real use. Fast: the minimum limits, for tests
// only, so a test suite can hash hundreds of passwords quickly.
enum class PasswordCost { Interactive, Fast };

// Initialises libsodium; safe to call more than once.
void initCrypto();

// 32 random bytes as base64url without padding (43 characters).
std::string randomToken();

// The form a token is stored and looked up in: a hex BLAKE2b hash, never the token itself.
std::string tokenHash(std::string_view token);

// Each Argon2id run takes the cost's memory (64 MiB interactive), so at most two run at once in
// the process; a caller that cannot get a turn within kHashWait gets PasswordHashBusy.
inline constexpr int kParallelHashes = 2;
inline constexpr std::chrono::milliseconds kHashWait{2000};

class PasswordHashBusy : public std::runtime_error {
 public:
  PasswordHashBusy() : std::runtime_error("password hashing is busy") {}
};

std::string hashPassword(std::string_view password, PasswordCost cost);
bool verifyPassword(const std::string& hash, std::string_view password);

}  // namespace tarvel::ls
