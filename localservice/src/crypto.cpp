/*
 * Makes and hashes the service's secrets through libsodium. Tokens take the quick path: random
 * bytes become text, and an unkeyed hash of that text gives the stored form. Passwords take the
 * slow path, where hashing and verifying wait for turns at one shared semaphore. initCrypto has to
 * run before the rest.
 */
#include "crypto.hpp"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

namespace tarvel::ls {

namespace {

std::counting_semaphore<kParallelHashes> hashTurns(kParallelHashes);

// One turn at the hash; released when it goes away.
class HashTurn {
 public:
  HashTurn() {
    // When the wait runs out the constructor throws, so the destructor does not run and no turn is
    // given back that was not taken.
    if (!hashTurns.try_acquire_for(kHashWait)) throw PasswordHashBusy();
  }
  ~HashTurn() { hashTurns.release(); }
  HashTurn(const HashTurn&) = delete;
  HashTurn& operator=(const HashTurn&) = delete;
};

}  // namespace

void initCrypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string randomToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length macro counts the closing NUL: 32 bytes give 43 characters and a size of 44, cut
  // back below.
  std::string out(sodium_base64_ENCODED_LEN(sizeof bytes, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, sizeof bytes, variant);
  out.resize(out.find('\0'));
  sodium_memzero(bytes, sizeof bytes);
  return out;
}

std::string tokenHash(std::string_view token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, sizeof digest * 2);
}

std::string hashPassword(std::string_view password, PasswordCost cost) {
  const bool fast = cost == PasswordCost::Fast;
  HashTurn turn;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(
          out, password.data(), password.size(),
          fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
          fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE,
          crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  // The text carries the salt and the limits used, so verifyPassword needs no PasswordCost.
  return std::string(out);
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  HashTurn turn;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace tarvel::ls
