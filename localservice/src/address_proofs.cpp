/*
 * Decides whether a user may connect a mailbox address and runs the code exchange that proves one.
 * issue stores the hash of a new code and hands the readable code to tell_, check turns a correct
 * code into a proof, and holds looks for that proof later. The three share one address_proofs row
 * per user and address key, so the address must be folded the same way in each.
 */
#include "address_proofs.hpp"

#include <sodium.h>

#include <cstdio>

#include "crypto.hpp"
#include "text_rules.hpp"

namespace tarvel::ls {

namespace {

// Spellings that differ only in case share one row. An address that cannot be folded is used as it
// stands.
std::string keyOf(const std::string& address) { return caseFoldKey(address).value_or(address); }

// The code is bound to its user and address, so a stored hash proves nothing elsewhere.
std::string codeHash(const User& user, const std::string& key, const std::string& code) {
  // The line breaks keep the parts apart: without them user 1 with key "2x" and user 12 with key
  // "x" would give the same input.
  return tokenHash(std::to_string(user.id) + "\n" + key + "\n" + code);
}

}  // namespace

bool AddressProofs::holds(const User& user, const std::string& address) {
  const std::string key = keyOf(address);
  if (trustAny_ || key == keyOf(user.email)) return true;
  return db_.read([&](Database& db) {
    auto row = db.prepare(
        "SELECT 1 FROM address_proofs WHERE user_id = ? AND address_key = ? AND "
        "proven_at IS NOT NULL",
        user.id, key);
    return row.step();
  });
}

bool AddressProofs::issue(const User& user, const std::string& address) {
  // libsodium has to be initialised before its random numbers are used.
  initCrypto();
  char code[8];
  // The draw runs from 0 to 999999 and is padded with zeros, so 42 becomes "000042". Six digits
  // and the terminator fit in the eight bytes.
  std::snprintf(code, sizeof code, "%06u", randombytes_uniform(1000000));
  const std::string key = keyOf(address);
  const std::int64_t now = clock_.nowMs();
  const auto expires =
      now + std::chrono::duration_cast<std::chrono::milliseconds>(kCodeLifetime).count();
  constexpr std::int64_t kHourMs = 3600 * 1000;
  bool issued = db_.write([&](Database& db) {
    // These values start a new window. A row whose window began less than an hour ago replaces
    // them with its own start and count. Five codes from 10:00 on block a sixth at 10:50; at 11:00
    // the count starts again.
    std::int64_t since = now, count = 0;
    {
      auto row = db.prepare(
          "SELECT COALESCE(issued_since, 0), codes_issued FROM address_proofs WHERE user_id = ? "
          "AND address_key = ?",
          user.id, key);
      if (row.step() && row.integer(0) > now - kHourMs) {
        since = row.integer(0);
        count = row.integer(1);
      }
    }
    if (count >= kCodesPerHour) return false;
    // proven_at is not in the update, so an address proven earlier stays proven when a new code is
    // asked for.
    db.prepare(
          "INSERT INTO address_proofs (user_id, address_key, code_hash, expires_at, attempts_left, "
          "codes_issued, issued_since) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, "
          "address_key) DO UPDATE SET code_hash = excluded.code_hash, expires_at = "
          "excluded.expires_at, attempts_left = excluded.attempts_left, codes_issued = "
          "excluded.codes_issued, issued_since = excluded.issued_since",
          user.id, key, codeHash(user, key, code), expires, kCodeAttempts, count + 1, since)
        .run();
    return true;
  });
  if (!issued) return false;
  // Shown only after the write, so a code that was refused never reaches the console.
  if (tell_) {
    tell_("[tarvel-localservice] Code om " + address + " te koppelen aan " + user.email + ": " +
          code + " (15 minuten geldig)");
  }
  return true;
}

AddressProofs::Check AddressProofs::check(const User& user, const std::string& address,
                                          const std::string& code) {
  const std::string key = keyOf(address);
  return db_.write([&](Database& db) {
    auto row = db.prepare(
        "SELECT code_hash, expires_at, attempts_left FROM address_proofs WHERE user_id = ? AND "
        "address_key = ? AND code_hash IS NOT NULL",
        user.id, key);
    // A code is already expired at the exact moment of expires_at. After five wrong guesses even
    // the right code gives NoCode.
    if (!row.step() || row.integer(1) <= clock_.nowMs() || row.integer(2) <= 0) return Check::NoCode;
    if (row.text(0) != codeHash(user, key, code)) {
      db.prepare("UPDATE address_proofs SET attempts_left = attempts_left - 1 WHERE user_id = ? "
                 "AND address_key = ?",
                 user.id, key)
          .run();
      return Check::Wrong;
    }
    // Clearing the hash makes the code work once. The hourly count stays, so proving an address
    // does not give new codes.
    db.prepare("UPDATE address_proofs SET code_hash = NULL, expires_at = NULL, attempts_left = 0, "
               "proven_at = ? WHERE user_id = ? AND address_key = ?",
               isoTime(clock_.nowMs()), user.id, key)
        .run();
    return Check::Proven;
  });
}

}  // namespace tarvel::ls
