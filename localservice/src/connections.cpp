#include "connections.hpp"

#include "crypto.hpp"
#include "sample_mailbox.hpp"

namespace tarvel::ls {

namespace {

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
  return SyncFailure::None;
}

std::optional<std::string> optionalIso(const std::optional<std::int64_t>& ms) {
  if (!ms) return std::nullopt;
  return isoTime(*ms);
}

json connectionJson(const Statement& row) {
  json item = {{"id", row.text(0)}, {"provider", row.text(1)}, {"email", row.text(2)}};
  if (!row.isNull(3)) item["displayName"] = row.text(3);
  if (!row.isNull(4)) item["lastSyncedAt"] = row.text(4);
  if (!row.isNull(5)) item["initialSyncCompletedAt"] = row.text(5);
  if (!row.isNull(6)) item["initialSyncMessagesDone"] = row.integer(6);
  item["initialSyncMessagesTotal"] = row.isNull(7) ? json(nullptr) : json(row.integer(7));
  if (!row.isNull(8)) item["hasCalendarScope"] = row.integer(8) != 0;
  return item;
}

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

void ConnectionStore::advance(Database& db, std::int64_t userId, std::int64_t now) {
  struct Pending {
    std::string id;
    SyncPlan plan;
  };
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
                                     const std::optional<std::string>& displayName, int months) {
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
    std::string id = existing.value_or("conn-" + randomToken().substr(0, 16));
    if (!existing) {
      db.prepare(
            "INSERT INTO connections (id, user_id, provider, email, created_at) "
            "VALUES (?, ?, ?, ?, ?)",
            id, userId, provider, email, isoTime(now))
          .run();
    }
    db.prepare(
          "UPDATE connections SET display_name = ?, has_calendar_scope = 1, months = ?, "
          "sync_started_ms = ?, sync_duration_ms = ?, sync_messages = ?, sync_failure = ?, "
          "reported_messages = 0, last_synced_at = NULL, initial_sync_completed_at = NULL, "
          "initial_sync_messages_done = NULL, initial_sync_messages_total = NULL "
          "WHERE id = ?",
          displayName, months, now, settings_.durationMs, sampleMessages(months),
          failureName(settings_.failure), id)
        .run();
    advance(db, userId, now);
    return id;
  });
}

json ConnectionStore::list(std::int64_t userId) {
  return db_.write([&](Database& db) {
    advance(db, userId, clock_.nowMs());
    json items = json::array();
    auto rows = db.prepare(
        std::string(kConnectionColumns) + "WHERE user_id = ? ORDER BY created_at, id", userId);
    while (rows.step()) items.push_back(connectionJson(rows));
    return items;
  });
}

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
    db.prepare("DELETE FROM connections WHERE id = ? AND user_id = ?", id, userId).run();
    return db.changes() == 1;
  });
}

json ConnectionStore::sync(std::int64_t userId, const std::string& provider,
                           const std::optional<std::string>& connectionId) {
  std::int64_t now = clock_.nowMs();
  return db_.write([&](Database& db) {
    advance(db, userId, now);
    std::int64_t threads = 0, mails = 0;
    json errors = json::array();
    bool found = false;
    struct Row {
      json item;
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
            {connectionJson(q), q.integer(9), q.isNull(10) ? "" : q.text(10), !q.isNull(11)});
      }
    }
    for (const auto& row : rows) {
      found = true;
      const json& c = row.item;
      std::string id = c["id"];
      std::string email = c["email"];
      std::int64_t done = c.value("initialSyncMessagesDone", std::int64_t{0});
      // A connection without a plan was not made here; it has nothing more to import.
      bool finished = c.contains("initialSyncCompletedAt") || !row.planned;
      const json& total = c["initialSyncMessagesTotal"];
      if (done > row.reported) {
        mails += done - row.reported;
        threads += sampleThreads(done) - sampleThreads(row.reported);
      }
      db.prepare("UPDATE connections SET reported_messages = ? WHERE id = ?", done, id).run();
      if (finished) {
        db.prepare("UPDATE connections SET last_synced_at = ? WHERE id = ?", isoTime(now), id)
            .run();
      } else if (total.is_null()) {
        errors.push_back({{"connectionId", id},
                          {"email", email},
                          {"message", email + ": het aantal berichten is nog niet bekend."}});
      } else if (row.failure == "stall" && done >= stallPoint(total.get<std::int64_t>())) {
        errors.push_back(
            {{"connectionId", id},
             {"email", email},
             {"message", email + ": de synchronisatie staat stil bij " + std::to_string(done) +
                             " van " + total.dump() + " berichten."}});
      }
    }
    if (connectionId && !found) throw errors::notFound();
    if (!found) {
      errors.push_back({{"message", "Geen " + providerName(provider) + "-mailbox gekoppeld."}});
    }
    return json{
        {"threadsUpserted", threads}, {"mailsUpserted", mails}, {"connectionErrors", errors}};
  });
}

json ConnectionStore::folderCounts(std::int64_t userId,
                                   const std::optional<std::string>& provider) {
  return db_.write([&](Database& db) {
    advance(db, userId, clock_.nowMs());
    json connections = json::array();
    std::int64_t threads = 0, mails = 0;
    auto rows = db.prepare(
        "SELECT id, provider, email, COALESCE(initial_sync_messages_done, 0) FROM connections "
        "WHERE user_id = ? AND (? IS NULL OR provider = ?) ORDER BY created_at, id",
        userId, provider, provider);
    while (rows.step()) {
      json counts = tarvel::ls::folderCounts(rows.text(1), rows.text(2), rows.integer(3));
      counts["connectionId"] = rows.text(0);
      counts["provider"] = rows.text(1);
      threads += counts["threadCount"].get<std::int64_t>();
      mails += counts["mailCount"].get<std::int64_t>();
      connections.push_back(std::move(counts));
    }
    return json{{"connections", connections},
                {"totals", {{"threadCount", threads}, {"mailCount", mails}}}};
  });
}

}  // namespace tarvel::ls
