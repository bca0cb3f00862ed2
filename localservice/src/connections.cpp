/*
 * Keeps users' mailbox connections and plays out their first import without a background job.
 * Connecting stores a plan (start, duration, message count, failure), and progress is worked out
 * from that plan and the clock whenever list, sync or imported asks. Those calls therefore run
 * advance first and need a write transaction even though they mostly read. sync also remembers how
 * many messages it has reported, so that repeated calls give increments.
 */
#include "connections.hpp"

#include "crypto.hpp"
#include "sample_mailbox.hpp"

namespace tarvel::ls {

namespace {

// The names are stored in the sync_failure column and read back by failureFrom, so the two must
// stay in step. sync also compares the stored text with "stall" directly.
const char* failureName(SyncFailure failure) {
  switch (failure) {
    case SyncFailure::Stall:
      return "stall";
    case SyncFailure::UnknownTotal:
      return "unknown-total";
    case SyncFailure::None:
      break;
  }
  return "none";
}

SyncFailure failureFrom(const std::string& name) {
  if (name == "stall") return SyncFailure::Stall;
  if (name == "unknown-total") return SyncFailure::UnknownTotal;
  // Unknown or empty text counts as no failure, so such a row imports normally.
  return SyncFailure::None;
}

std::optional<std::string> optionalIso(const std::optional<std::int64_t>& ms) {
  if (!ms) return std::nullopt;
  return isoTime(*ms);
}

// Reads columns by position, so it depends on the order in kConnectionColumns. Nulls stay empty in
// the result: an unknown total is not the same as a total of 0.
MailboxConnection connectionFrom(const Statement& row) {
  MailboxConnection c;
  c.id = row.text(0);
  c.provider = row.text(1);
  c.email = row.text(2);
  c.displayName = row.optionalText(3);
  c.lastSyncedAt = row.optionalText(4);
  c.initialSyncCompletedAt = row.optionalText(5);
  if (!row.isNull(6)) c.initialSyncMessagesDone = row.integer(6);
  if (!row.isNull(7)) c.initialSyncMessagesTotal = row.integer(7);
  if (!row.isNull(8)) c.hasCalendarScope = row.integer(8) != 0;
  return c;
}

// The mailbox's threads in proportion to the first `messages` of its import.
std::int64_t threadsAmong(Database& db, const std::string& connectionId, std::int64_t messages) {
  auto row = db.prepare("SELECT (SELECT COUNT(*) FROM mail_threads WHERE connection_id = ?), "
                        "COALESCE(sync_messages, 0) FROM connections WHERE id = ?",
                        connectionId, connectionId);
  if (!row.step() || row.integer(1) <= 0) return sampleThreads(messages);
  // Integer division rounds down: 40 threads over 100 messages gives 13 for the first 33 messages
  // and all 40 at 100. The check above keeps the divisor positive.
  return row.integer(0) * messages / row.integer(1);
}

// connectionFrom reads the first nine columns by index and sync the last three, so a new column
// goes at the end or those indexes have to move.
constexpr const char* kConnectionColumns =
    "SELECT id, provider, email, display_name, last_synced_at, initial_sync_completed_at, "
    "initial_sync_messages_done, initial_sync_messages_total, has_calendar_scope, "
    "reported_messages, sync_failure, sync_started_ms FROM connections ";

}  // namespace

bool isMailProvider(const std::string& provider) {
  return provider == "gmail" || provider == "outlook";
}

std::string providerName(const std::string& provider) {
  return provider == "outlook" ? "Outlook" : "Gmail";
}

// Brings the user's unfinished imports up to now. It has to run inside a write transaction.
// Completed imports are left out by the query, so the last_synced_at that sync gives them later
// isn't overwritten by the plan's.
void ConnectionStore::advance(Database& db, std::int64_t userId, std::int64_t now) {
  struct Pending {
    std::string id;
    SyncPlan plan;
  };
  // Collected first, so that the select is finished and its statement gone before the updates
  // change the rows it was reading.
  std::vector<Pending> pending;
  {
    auto rows = db.prepare(
        "SELECT id, sync_started_ms, sync_duration_ms, sync_messages, sync_failure "
        "FROM connections WHERE user_id = ? AND sync_started_ms IS NOT NULL "
        "AND initial_sync_completed_at IS NULL",
        userId);
    while (rows.step()) {
      pending.push_back({rows.text(0), SyncPlan{rows.integer(1), rows.integer(2), rows.integer(3),
                                                failureFrom(rows.text(4))}});
    }
  }
  for (const auto& p : pending) {
    SyncProgress progress = progressAt(p.plan, now);
    db.prepare(
          "UPDATE connections SET initial_sync_messages_done = ?, "
          "initial_sync_messages_total = ?, initial_sync_completed_at = ?, "
          "last_synced_at = ? WHERE id = ?",
          progress.done, progress.total, optionalIso(progress.completedMs),
          optionalIso(progress.lastSyncedMs), p.id)
        .run();
  }
}

std::string ConnectionStore::connect(std::int64_t userId, const std::string& provider,
                                     const std::string& email,
                                     const std::optional<std::string>& displayName, int months,
                                     bool addressProven) {
  // Read once, so that the creation time, the start of the plan and the first progress agree.
  std::int64_t now = clock_.nowMs();
  return db_.write([&](Database& db) {
    std::optional<std::string> existing;
    {
      auto q = db.prepare(
          "SELECT id FROM connections WHERE user_id = ? AND provider = ? AND "
          "email = ? ORDER BY created_at LIMIT 1",
          userId, provider, email);
      if (q.step()) existing = q.text(0);
    }
    // Connecting the same address again reuses the row and its id, so records that refer to the
    // connection still match.
    std::string id = existing.value_or("conn-" + randomToken().substr(0, 16));
    if (!existing) {
      db.prepare(
            "INSERT INTO connections (id, user_id, provider, email, created_at) "
            "VALUES (?, ?, ?, ?, ?)",
            id, userId, provider, email, isoTime(now))
          .run();
    }
    // The row exists by now, so what the seeder writes can refer to its id. Without a seeder the
    // count is computed from the months alone.
    std::int64_t messages =
        seeder_ ? seeder_(db, {id, provider, email, displayName, months, now}) : sampleMessages(months);
    // Starts the import afresh, also for a reconnected mailbox: reported_messages goes back to 0
    // so that sync counts from the start again. MAX means an address once proven stays proven when
    // a later connect passes false.
    db.prepare(
          "UPDATE connections SET display_name = ?, has_calendar_scope = 1, months = ?, "
          "sync_started_ms = ?, sync_duration_ms = ?, sync_messages = ?, sync_failure = ?, "
          "reported_messages = 0, last_synced_at = NULL, initial_sync_completed_at = NULL, "
          "initial_sync_messages_done = NULL, initial_sync_messages_total = NULL, "
          "address_proven = MAX(address_proven, ?) WHERE id = ?",
          displayName, months, now, settings_.durationMs, messages,
          failureName(settings_.failure), addressProven, id)
        .run();
    // Replaces the nulls just written with the plan's state at its first moment, before the
    // transaction ends.
    advance(db, userId, now);
    return id;
  });
}

std::vector<MailboxConnection> ConnectionStore::list(std::int64_t userId) {
  return db_.write([&](Database& db) {
    advance(db, userId, clock_.nowMs());
    std::vector<MailboxConnection> items;
    auto rows = db.prepare(
        std::string(kConnectionColumns) + "WHERE user_id = ? ORDER BY created_at, id", userId);
    while (rows.step()) items.push_back(connectionFrom(rows));
    return items;
  });
}

// Returns identity fields that don't change with the import, so it skips advance and a read
// transaction is enough.
std::vector<ConnectionRef> ConnectionStore::ofProvider(std::int64_t userId,
                                                       const std::string& provider) {
  return db_.read([&](Database& db) {
    std::vector<ConnectionRef> out;
    auto rows = db.prepare(
        "SELECT id, provider, email, display_name FROM connections "
        "WHERE user_id = ? AND provider = ? ORDER BY created_at, id",
        userId, provider);
    while (rows.step())
      out.push_back({rows.text(0), rows.text(1), rows.text(2), rows.optionalText(3)});
    return out;
  });
}

bool ConnectionStore::remove(std::int64_t userId, const std::string& id) {
  return db_.write([&](Database& db) {
    // The user is part of the condition, so another user's id deletes nothing and gives false,
    // just like an unknown id.
    db.prepare("DELETE FROM connections WHERE id = ? AND user_id = ?", id, userId).run();
    return db.changes() == 1;
  });
}

// Without a connectionId it covers the provider's mailboxes together. A given id that isn't among
// them yields an empty result, while a user with no mailbox there gets a report with a problem in
// it.
std::optional<SyncReport> ConnectionStore::sync(std::int64_t userId, const std::string& provider,
                                                const std::optional<std::string>& connectionId) {
  std::int64_t now = clock_.nowMs();
  return db_.write([&](Database& db) -> std::optional<SyncReport> {
    advance(db, userId, now);
    struct Row {
      MailboxConnection c;
      std::int64_t reported;
      std::string failure;
      bool planned;
    };
    std::vector<Row> rows;
    {
      auto q = db.prepare(std::string(kConnectionColumns) +
                              "WHERE user_id = ? AND provider = ? ORDER BY created_at, id",
                          userId, provider);
      while (q.step()) {
        if (connectionId && q.text(0) != *connectionId) continue;
        rows.push_back(
            {connectionFrom(q), q.integer(9), q.isNull(10) ? "" : q.text(10), !q.isNull(11)});
      }
    }
    if (connectionId && rows.empty()) return std::nullopt;
    SyncReport report;
    for (const auto& row : rows) {
      const MailboxConnection& c = row.c;
      std::int64_t done = c.initialSyncMessagesDone.value_or(0);
      // A connection without a plan was not made here; it has nothing more to import.
      bool finished = c.initialSyncCompletedAt.has_value() || !row.planned;
      if (done > row.reported) {
        report.mailsUpserted += done - row.reported;
        // Subtracting two rounded totals keeps the sum exact over several calls. With 40 threads
        // in 100 messages, reports at 33, 66 and 100 give 13, 13 and 14.
        report.threadsUpserted += threadsAmong(db, c.id, done) - threadsAmong(db, c.id, row.reported);
      }
      // Done after the increments are counted and in the same transaction, so the next sync starts
      // where this one stopped.
      db.prepare("UPDATE connections SET reported_messages = ? WHERE id = ?", done, c.id).run();
      // Three cases: a finished mailbox is marked as synced now, an import without a total is
      // still counting, and a stalled one is reported once it reaches its stall point. An import
      // that is simply under way adds no problem.
      if (finished) {
        db.prepare("UPDATE connections SET last_synced_at = ? WHERE id = ?", isoTime(now), c.id)
            .run();
      } else if (!c.initialSyncMessagesTotal) {
        report.problems.push_back(
            {c.id, c.email, c.email + ": het aantal berichten is nog niet bekend."});
      } else if (row.failure == "stall" && done >= stallPoint(*c.initialSyncMessagesTotal)) {
        report.problems.push_back(
            {c.id, c.email,
             c.email + ": de synchronisatie staat stil bij " + std::to_string(done) + " van " +
                 std::to_string(*c.initialSyncMessagesTotal) + " berichten."});
      }
    }
    if (rows.empty()) {
      report.problems.push_back(
          {std::nullopt, std::nullopt, "Geen " + providerName(provider) + "-mailbox gekoppeld."});
    }
    return report;
  });
}

std::vector<ImportedMail> ConnectionStore::imported(std::int64_t userId,
                                                    const std::optional<std::string>& provider) {
  return db_.write([&](Database& db) {
    advance(db, userId, clock_.nowMs());
    std::vector<ImportedMail> out;
    // The provider is bound twice: an empty one makes the first test true and lets both providers
    // through. Missing counts read as 0, so a connection without a plan shows nothing imported.
    auto rows = db.prepare(
        "SELECT id, provider, email, COALESCE(initial_sync_messages_done, 0), "
        "COALESCE(sync_messages, 0) FROM connections "
        "WHERE user_id = ? AND (? IS NULL OR provider = ?) ORDER BY created_at, id",
        userId, provider, provider);
    while (rows.step())
      out.push_back({rows.text(0), rows.text(1), rows.text(2), rows.integer(3), rows.integer(4)});
    return out;
  });
}

}  // namespace tarvel::ls
