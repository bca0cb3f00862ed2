#include "migrations.hpp"

namespace tarvel::ls {

namespace {

constexpr const char* kMigrations[] = {
    // 1: accounts, sessions, one-time sign-in tokens, mailbox connections.
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  display_name TEXT,
  password_hash TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE login_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);
CREATE TABLE connections (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL CHECK (provider IN ('gmail', 'outlook')),
  email TEXT NOT NULL,
  display_name TEXT,
  last_synced_at TEXT,
  initial_sync_completed_at TEXT,
  initial_sync_messages_done INTEGER,
  initial_sync_messages_total INTEGER,
  has_calendar_scope INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX connections_user ON connections(user_id);
)sql",
    // 2: the stand-in's sync plan per connection, and the OAuth start tickets and form states.
    R"sql(
ALTER TABLE connections ADD COLUMN months INTEGER;
ALTER TABLE connections ADD COLUMN sync_started_ms INTEGER;
ALTER TABLE connections ADD COLUMN sync_duration_ms INTEGER;
ALTER TABLE connections ADD COLUMN sync_messages INTEGER;
ALTER TABLE connections ADD COLUMN sync_failure TEXT;
ALTER TABLE connections ADD COLUMN reported_messages INTEGER NOT NULL DEFAULT 0;
CREATE TABLE oauth_grants (
  token_hash TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('ticket', 'state')),
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  provider TEXT NOT NULL CHECK (provider IN ('gmail', 'outlook')),
  months INTEGER,
  return_to TEXT,
  expires_at INTEGER NOT NULL,
  used_at INTEGER
);
)sql",
    // 3: addresses compared up to Unicode case (filled in for older rows by the user store),
    // expired sessions found quickly for purging, sign-in tokens bound to a pending state.
    R"sql(
ALTER TABLE users ADD COLUMN email_key TEXT;
CREATE UNIQUE INDEX users_email_key ON users(email_key);
CREATE INDEX sessions_expiry ON sessions(expires_at);
ALTER TABLE login_tokens ADD COLUMN state_hash TEXT;
)sql",
};

}  // namespace

std::span<const char* const> migrations() { return kMigrations; }

}  // namespace tarvel::ls
