-- The mailbox of each connection: threads with their summary, messages, recipients, labels,
-- attachments (bytes, or the sample file that makes them) and the folders a thread is listed in.
CREATE TABLE mail_threads (
  id TEXT PRIMARY KEY,
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  outlook_folder TEXT,
  is_muted INTEGER NOT NULL DEFAULT 0,
  user_action TEXT CHECK (user_action IN ('replied', 'forwarded')),
  last_active_at TEXT NOT NULL,
  summary TEXT NOT NULL
);
CREATE INDEX mail_threads_connection ON mail_threads(connection_id);
CREATE TABLE mail_messages (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES mail_threads(id) ON DELETE CASCADE,
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  from_email TEXT NOT NULL,
  from_name TEXT,
  subject TEXT NOT NULL,
  body_html TEXT NOT NULL,
  body_text TEXT NOT NULL,
  received_at TEXT NOT NULL,
  is_read INTEGER NOT NULL,
  moved TEXT CHECK (moved IN ('archived', 'trashed', 'spam')),
  message_meta TEXT,
  search_text TEXT NOT NULL
);
CREATE INDEX mail_messages_thread ON mail_messages(thread_id, received_at);
CREATE INDEX mail_messages_connection ON mail_messages(connection_id, received_at);
CREATE TABLE mail_recipients (
  message_id TEXT NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('to', 'cc', 'bcc')),
  position INTEGER NOT NULL,
  email TEXT NOT NULL,
  name TEXT,
  PRIMARY KEY (message_id, role, position)
) WITHOUT ROWID;
CREATE TABLE mail_message_labels (
  message_id TEXT NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  path TEXT NOT NULL,
  PRIMARY KEY (message_id, path)
) WITHOUT ROWID;
CREATE TABLE mail_labels (
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  path TEXT NOT NULL,
  created_at TEXT NOT NULL,
  PRIMARY KEY (connection_id, path)
) WITHOUT ROWID;
CREATE TABLE mail_attachments (
  message_id TEXT NOT NULL REFERENCES mail_messages(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  position INTEGER NOT NULL,
  filename TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  is_inline INTEGER NOT NULL,
  content_id TEXT,
  content BLOB,
  generator TEXT,
  extracted_text TEXT,
  PRIMARY KEY (message_id, id),
  CHECK ((content IS NULL) <> (generator IS NULL))
) WITHOUT ROWID;
CREATE TABLE mail_thread_folders (
  thread_id TEXT NOT NULL REFERENCES mail_threads(id) ON DELETE CASCADE,
  connection_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  subfolder TEXT NOT NULL,
  last_active_at TEXT NOT NULL,
  PRIMARY KEY (thread_id, folder, subfolder)
) WITHOUT ROWID;
CREATE INDEX mail_thread_folders_page
  ON mail_thread_folders(connection_id, folder, subfolder, last_active_at, thread_id);
CREATE TABLE mail_watches (
  connection_id TEXT PRIMARY KEY REFERENCES connections(id) ON DELETE CASCADE,
  expires_at TEXT NOT NULL
);
CREATE TABLE reminders (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  record TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (user_id, id)
) WITHOUT ROWID;
