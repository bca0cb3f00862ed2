-- The calendar of each mailbox connection: one row per event, the record kept whole as JSON
-- beside the columns that ranges and ownership are read by.
CREATE TABLE calendar_events (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  connection_id TEXT NOT NULL REFERENCES connections(id) ON DELETE CASCADE,
  start_ms INTEGER NOT NULL,
  end_ms INTEGER NOT NULL,
  record TEXT NOT NULL
);
CREATE INDEX calendar_events_range ON calendar_events(connection_id, start_ms);
CREATE INDEX calendar_events_user ON calendar_events(user_id);
-- Connections whose calendar got its sample month, so a user who empties it keeps it empty.
CREATE TABLE calendar_seeded (
  connection_id TEXT PRIMARY KEY REFERENCES connections(id) ON DELETE CASCADE
);
