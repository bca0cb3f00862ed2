-- Addresses compared up to Unicode case (filled in for older rows by the user store), expired
-- sessions found quickly for purging, sign-in tokens bound to a pending state.
ALTER TABLE users ADD COLUMN email_key TEXT;
CREATE UNIQUE INDEX users_email_key ON users(email_key);
CREATE INDEX sessions_expiry ON sessions(expires_at);
ALTER TABLE login_tokens ADD COLUMN state_hash TEXT;
