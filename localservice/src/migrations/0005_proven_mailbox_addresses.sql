-- Mailbox addresses are proven before mail for them is delivered: each connection records
-- whether its address was proven (older ones only when it is the account's own address), and
-- the one-time codes and proven addresses per user live beside it.
ALTER TABLE connections ADD COLUMN address_proven INTEGER NOT NULL DEFAULT 0;
UPDATE connections SET address_proven = 1
  WHERE lower(email) = (SELECT lower(u.email) FROM users u WHERE u.id = connections.user_id);
CREATE TABLE address_proofs (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  address_key TEXT NOT NULL,
  code_hash TEXT,
  expires_at INTEGER,
  attempts_left INTEGER NOT NULL DEFAULT 0,
  codes_issued INTEGER NOT NULL DEFAULT 0,
  issued_since INTEGER,
  proven_at TEXT,
  PRIMARY KEY (user_id, address_key)
) WITHOUT ROWID;
