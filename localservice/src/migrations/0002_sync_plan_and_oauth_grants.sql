-- The stand-in's sync plan per connection, and the OAuth start tickets and form states.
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
