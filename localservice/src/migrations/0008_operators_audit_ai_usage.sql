-- Operators and what they did, and the usage log of the assistant's model requests.
ALTER TABLE users ADD COLUMN is_admin INTEGER NOT NULL DEFAULT 0;

-- Addresses named operators when the service starts; they stay operators when they register later.
CREATE TABLE named_operators (
  email_key TEXT PRIMARY KEY
) WITHOUT ROWID;

-- The first account of a fresh database, and a named address, are operators from the start. In
-- the insert's own transaction, so two first registrations cannot both win or both lose.
CREATE TRIGGER users_first_operator AFTER INSERT ON users
WHEN (SELECT COUNT(*) FROM users) = 1
  OR NEW.email_key IN (SELECT email_key FROM named_operators)
BEGIN
  UPDATE users SET is_admin = 1 WHERE id = NEW.id;
END;

-- Who did what to whom, and when. No foreign keys: the record outlives both accounts.
CREATE TABLE admin_audit (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  actor_id INTEGER,
  actor_email TEXT,
  action TEXT NOT NULL,
  target_id INTEGER,
  target_email TEXT,
  detail TEXT
);

-- One row per model request: counts and cost, never the text. A deleted account's rows stay for
-- the totals without pointing at anybody.
CREATE TABLE AIUsageLog (
  id INTEGER PRIMARY KEY,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  created_ms INTEGER NOT NULL,
  created_at TEXT NOT NULL,
  kind TEXT NOT NULL,
  model TEXT NOT NULL,
  prompt_tokens INTEGER NOT NULL,
  completion_tokens INTEGER NOT NULL,
  cost_nano_usd INTEGER NOT NULL, -- whole billionths of a dollar: sums stay exact
  duration_ms INTEGER NOT NULL,
  status TEXT NOT NULL,
  error_message TEXT
);
CREATE INDEX AIUsageLog_time ON AIUsageLog(created_ms);
CREATE INDEX AIUsageLog_user ON AIUsageLog(user_id);
