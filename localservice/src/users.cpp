/*
 * Keeps user accounts, sessions and single-use login tokens in the database. Addresses are matched
 * by their folded key, which the constructor fills in for older rows before any lookup can run.
 * Passwords are stored as slow hashes; session and login tokens leave as plain text once, and only
 * their hash is kept, so a token is checked by hashing it again. Password hashing and verification
 * stay outside the database callbacks, so slow work does not hold them up. Expiry times are
 * integer milliseconds from the injected clock.
 */
#include "users.hpp"

#include <stdexcept>
#include <utility>
#include <vector>

#include "clock.hpp"
#include "text_rules.hpp"
#include "validation.hpp"

namespace tarvel::ls {

namespace {

// Accounts whose address folded onto one already taken when keys were introduced have no key;
// they stay reachable under their exact address, which wins over the folded match.
constexpr const char* kByAddress =
    "WHERE email_key = ? OR (email_key IS NULL AND email = ?) ORDER BY email_key IS NULL DESC "
    "LIMIT 1";

constexpr const char* kUserColumns =
    "SELECT id, email, display_name, password_hash IS NOT NULL, created_at FROM users ";

// Reads columns by position, so a query passed here must start with the five columns of
// kUserColumns in that order. Extra columns may follow, as in checkPassword.
User readUser(const Statement& row) {
  return User{row.integer(0), row.text(1), row.optionalText(2), row.integer(3) != 0, row.text(4)};
}

std::optional<User> firstUser(Statement stmt) {
  if (!stmt.step()) return std::nullopt;
  return readUser(stmt);
}

// Keeps an absent value absent instead of hashing it, so a login token issued without a state is
// stored with a NULL state_hash.
std::optional<std::string> optionalHash(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return tokenHash(*value);
}

}  // namespace

UserStore::UserStore(Database& db, PasswordCost cost, const Clock& clock)
    : db_(db), cost_(cost), clock_(clock) {
  db_.write([](Database& d) {
    // The rows are collected first and the query is finished before the updates, which change the
    // very column it filters on.
    std::vector<std::pair<std::int64_t, std::string>> unkeyed;
    {
      auto q = d.prepare("SELECT id, email FROM users WHERE email_key IS NULL ORDER BY id");
      while (q.step()) unkeyed.emplace_back(q.integer(0), q.text(1));
    }
    // Lowest id first, so the oldest row gets a contested key. If accounts 3 and 7 differ only in
    // case, 3 takes the key and 7 stays NULL; 7 is then found only by its exact spelling, and
    // other spellings reach 3. Skipped rows are tried again at the next start.
    for (const auto& [id, email] : unkeyed) {
      auto key = caseFoldKey(email);
      if (!key) continue;
      if (d.prepare("SELECT 1 FROM users WHERE email_key = ?", *key).step()) continue;
      d.prepare("UPDATE users SET email_key = ? WHERE id = ?", *key, id).run();
    }
  });
}

// The id goes out as a string, so a client that holds numbers as doubles cannot round it above
// 2^53. A missing display name is left out, not sent as null.
json toJson(const User& user) {
  json out = {{"id", std::to_string(user.id)},
              {"email", user.email},
              {"hasPassword", user.hasPassword},
              {"createdAt", user.createdAt}};
  if (user.displayName) out["displayName"] = *user.displayName;
  return out;
}

std::optional<User> UserStore::create(const std::string& email,
                                      const std::optional<std::string>& password,
                                      const std::optional<std::string>& displayName) {
  // Hash before taking the database lock: Argon2 is deliberately slow.
  std::optional<std::string> hash;
  if (password) hash = hashPassword(*password, cost_);
  auto key = caseFoldKey(email);
  if (!key) throw std::invalid_argument("not a well-formed address");
  std::string now = isoTime(clock_.nowMs());
  try {
    return db_.write([&](Database& db) {
      db.prepare("INSERT INTO users (email, email_key, display_name, password_hash, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, ?)",
                 email, *key, displayName, hash, now, now)
          .run();
      // The new id is read inside the same callback, before another insert can replace it.
      return User{db.lastInsertId(), email, displayName, hash.has_value(), now};
    });
  } catch (const ConstraintError&) {
    // A clash is learned from the insert itself, not from an earlier lookup that a simultaneous
    // sign-up could overtake.
    return std::nullopt;
  }
}

std::optional<User> UserStore::checkPassword(const std::string& email,
                                             const std::string& password) {
  auto key = caseFoldKey(trim(email));
  // An ill-formed address, an unknown one and an account without a password (empty hash) all end
  // in the same branch below.
  auto row = db_.read([&](Database& db) -> std::optional<std::pair<User, std::string>> {
    if (!key) return std::nullopt;
    auto q = db.prepare("SELECT id, email, display_name, password_hash IS NOT NULL, created_at, "
                        "password_hash FROM users " + std::string(kByAddress),
                        *key, trim(email));
    if (!q.step()) return std::nullopt;
    return std::make_pair(readUser(q), q.isNull(5) ? std::string() : q.text(5));
  });
  // Unknown addresses cost as much as wrong passwords, so timing does not tell them apart.
  if (!row || row->second.empty()) {
    verifyPassword(dummyHash(), password);
    return std::nullopt;
  }
  if (!verifyPassword(row->second, password)) return std::nullopt;
  return row->first;
}

bool UserStore::passwordMatches(std::int64_t userId, const std::string& password) {
  auto hash = db_.read([&](Database& db) {
    auto q = db.prepare("SELECT password_hash FROM users WHERE id = ?", userId);
    return q.step() ? q.optionalText(0) : std::nullopt;
  });
  return hash && verifyPassword(*hash, password);
}

std::optional<User> UserStore::findById(std::int64_t id) {
  return db_.read([&](Database& db) {
    return firstUser(db.prepare(std::string(kUserColumns) + "WHERE id = ?", id));
  });
}

std::optional<User> UserStore::findByEmail(const std::string& email) {
  auto key = caseFoldKey(trim(email));
  if (!key) return std::nullopt;
  return db_.read([&](Database& db) {
    return firstUser(db.prepare(std::string(kUserColumns) + kByAddress, *key, trim(email)));
  });
}

// keepSessionHash is the stored hash, as sessionForToken returns it, not the plain token. Unused
// login tokens go too, so one issued earlier cannot sign in after the change.
void UserStore::setPassword(std::int64_t userId, const std::string& password,
                            const std::string& keepSessionHash) {
  std::string hash = hashPassword(password, cost_);
  db_.write([&](Database& db) {
    db.prepare("UPDATE users SET password_hash = ?, updated_at = ? WHERE id = ?", hash,
               isoTime(clock_.nowMs()), userId)
        .run();
    db.prepare("DELETE FROM sessions WHERE user_id = ? AND token_hash != ?", userId,
               keepSessionHash)
        .run();
    db.prepare("DELETE FROM login_tokens WHERE user_id = ? AND used_at IS NULL", userId).run();
  });
}

std::string UserStore::startSession(std::int64_t userId) {
  std::string token = randomToken();
  std::int64_t now = clock_.nowMs();
  std::int64_t expires =
      now + std::chrono::duration_cast<std::chrono::milliseconds>(kSessionLifetime).count();
  db_.write([&](Database& db) {
    // Only housekeeping: sessionForToken checks the expiry itself. Both use the same boundary, so
    // a session expiring at 5000 is valid at 4999 and gone at 5000.
    db.prepare("DELETE FROM sessions WHERE expires_at <= ?", now).run();
    db.prepare("INSERT INTO sessions (token_hash, user_id, created_at, expires_at) "
               "VALUES (?, ?, ?, ?)",
               tokenHash(token), userId, isoTime(now), expires)
        .run();
  });
  return token;
}

std::optional<Session> UserStore::sessionForToken(const std::string& token) {
  if (token.empty()) return std::nullopt;
  std::string hash = tokenHash(token);
  return db_.read([&](Database& db) -> std::optional<Session> {
    auto stmt = db.prepare("SELECT user_id FROM sessions WHERE token_hash = ? AND expires_at > ?",
                           hash, clock_.nowMs());
    if (!stmt.step()) return std::nullopt;
    return Session{stmt.integer(0), hash};
  });
}

void UserStore::endSession(const std::string& token) {
  db_.write([&](Database& db) {
    db.prepare("DELETE FROM sessions WHERE token_hash = ?", tokenHash(token)).run();
  });
}

std::string UserStore::issueLoginToken(std::int64_t userId, std::chrono::milliseconds lifetime,
                                       const std::optional<std::string>& state) {
  std::string token = randomToken();
  db_.write([&](Database& db) {
    std::int64_t now = clock_.nowMs();
    // Spent and expired tokens are of no further use.
    db.prepare("DELETE FROM login_tokens WHERE expires_at <= ? OR used_at IS NOT NULL", now).run();
    // With now at 1,000,000 and a lifetime of 15 minutes (900,000 ms), expires_at is 1,900,000.
    db.prepare("INSERT INTO login_tokens (token_hash, user_id, expires_at, state_hash) "
               "VALUES (?, ?, ?, ?)",
               tokenHash(token), userId, now + lifetime.count(), optionalHash(state))
        .run();
  });
  return token;
}

// IS, unlike =, matches NULL with NULL, so a token issued without a state is redeemed only without
// one.
std::optional<User> UserStore::redeemLoginToken(const std::string& token,
                                                const std::optional<std::string>& state) {
  if (token.empty()) return std::nullopt;
  std::string hash = tokenHash(token);
  auto userId = db_.write([&](Database& db) -> std::optional<std::int64_t> {
    std::int64_t now = clock_.nowMs();
    // Marking it used in the same statement that checks it makes a second use fail even when
    // two requests race. A wrong state leaves the token for the program that holds the right one.
    db.prepare("UPDATE login_tokens SET used_at = ? "
               "WHERE token_hash = ? AND used_at IS NULL AND expires_at > ? AND state_hash IS ?",
               now, hash, now, optionalHash(state))
        .run();
    // Must directly follow the update, as another changing statement would overwrite the count.
    // Unknown, spent and expired tokens and a wrong state all give 0 and look alike to the caller.
    if (db.changes() != 1) return std::nullopt;
    auto stmt = db.prepare("SELECT user_id FROM login_tokens WHERE token_hash = ?", hash);
    if (!stmt.step()) return std::nullopt;
    return stmt.integer(0);
  });
  if (!userId) return std::nullopt;
  return findById(*userId);
}

// Made on first use with the same cost as real hashes, from a random password that is then
// discarded. call_once makes simultaneous callers wait for one computation, and lets a later call
// retry if it throws.
const std::string& UserStore::dummyHash() {
  std::call_once(dummyOnce_, [this] { dummyHash_ = hashPassword(randomToken(), cost_); });
  return dummyHash_;
}

}  // namespace tarvel::ls
