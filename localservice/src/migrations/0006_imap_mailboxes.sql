-- Mailboxes reached over IMAP and SMTP: their servers and sealed password, each folder's sync
-- point, and where each stored message lives on the server.
-- Widening the provider list only loosens a CHECK, which keeps every stored row valid, so the
-- table's definition is edited in place rather than rebuilt (a rebuild would have to drop the
-- table its mail refers to).
PRAGMA writable_schema = ON;
UPDATE sqlite_schema
   SET sql = replace(sql, 'CHECK (provider IN (''gmail'', ''outlook''))',
                     'CHECK (provider IN (''gmail'', ''outlook'', ''imap''))')
 WHERE type = 'table' AND name = 'connections';
PRAGMA writable_schema = RESET;
CREATE TABLE imap_accounts (
  connection_id TEXT PRIMARY KEY REFERENCES connections(id) ON DELETE CASCADE,
  imap_host TEXT NOT NULL,
  imap_port INTEGER NOT NULL,
  imap_security TEXT NOT NULL CHECK (imap_security IN ('tls', 'starttls', 'none')),
  smtp_host TEXT NOT NULL,
  smtp_port INTEGER NOT NULL,
  smtp_security TEXT NOT NULL CHECK (smtp_security IN ('tls', 'starttls', 'none')),
  username TEXT NOT NULL,
  password_sealed BLOB NOT NULL,
  trusted_certificate TEXT,
  trusted_key_pin TEXT,
  last_error TEXT
);
CREATE TABLE imap_folders (
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  role TEXT NOT NULL,
  uid_validity INTEGER NOT NULL,
  next_uid INTEGER NOT NULL,
  PRIMARY KEY (connection_id, name)
) WITHOUT ROWID;
CREATE TABLE imap_messages (
  message_id TEXT PRIMARY KEY REFERENCES mail_messages(id) ON DELETE CASCADE,
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  folder TEXT NOT NULL,
  uid INTEGER NOT NULL,
  rfc_message_id TEXT,
  flags TEXT NOT NULL DEFAULT '',
  UNIQUE (connection_id, folder, uid)
);
CREATE INDEX imap_messages_rfc ON imap_messages(connection_id, rfc_message_id);
