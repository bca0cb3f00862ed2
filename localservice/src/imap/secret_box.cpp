/*
 * Encrypts and authenticates short strings with libsodium's secretbox under one key that is held
 * for the lifetime of the object. The constructor loads that key or creates it; seal and open then
 * only read it. Open relies on the exact layout seal writes: nonce, then authentication tag, then
 * ciphertext. If the key file is lost a new key is made, and text sealed earlier no longer opens.
 */
#include "imap/secret_box.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "crypto.hpp"

namespace tarvel::ls::imap {

// The header writes the key size as a plain 32; this stops the build if libsodium's size differs.
static_assert(sizeof(unsigned char[32]) == crypto_secretbox_KEYBYTES);

SecretBox::SecretBox(const std::filesystem::path& keyFile) {
  initCrypto();
  int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t got = ::read(fd, key_, sizeof key_);
    ::close(fd);
    // A truncated file must not pass as a key, since the rest of key_ would be uninitialised.
    if (got != static_cast<ssize_t>(sizeof key_))
      throw std::runtime_error("the key file " + keyFile.string() + " is damaged");
    return;
  }
  randombytes_buf(key_, sizeof key_);
  // O_EXCL: another process that made the key first wins, and this one reads that key.
  fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // This read replaces the random bytes made above, so both processes end up with the same key.
    fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, key_, sizeof key_) != static_cast<ssize_t>(sizeof key_)) {
      if (fd >= 0) ::close(fd);
      throw std::runtime_error("cannot make the key file " + keyFile.string());
    }
    ::close(fd);
    return;
  }
  // The fsync comes before the key is used, so that sealed text does not outlive a key lost in a
  // crash.
  bool ok = ::write(fd, key_, sizeof key_) == static_cast<ssize_t>(sizeof key_) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write the key file " + keyFile.string());
}

SecretBox::~SecretBox() { sodium_memzero(key_, sizeof key_); }

std::string SecretBox::seal(std::string_view plain) const {
  // With a 24-byte nonce and a 16-byte tag, a 6-byte password becomes 46 bytes.
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // A nonce must not repeat under one key, so each call draws a new one and equal passwords seal
  // differently.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key_);
  return out;
}

std::optional<std::string> SecretBox::open(std::string_view sealed) const {
  // Without this check the size subtractions below would wrap around. Exactly 40 bytes is a sealed
  // empty string.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  const auto* box = nonce + crypto_secretbox_NONCEBYTES;
  size_t boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string plain(boxSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box, boxSize,
                                 nonce, key_) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace tarvel::ls::imap
