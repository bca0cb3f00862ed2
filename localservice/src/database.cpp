#include "database.hpp"

#include <sqlite3.h>

#include <string>

#include "migrations.hpp"

namespace tarvel::ls {

namespace {

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
  std::string message = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  // The low byte is the primary code: a UNIQUE violation arrives as 2067, and 2067 & 0xff is 19,
  // SQLITE_CONSTRAINT.
  if ((rc & 0xff) == SQLITE_CONSTRAINT) throw ConstraintError(message);
  if ((rc & 0xff) == SQLITE_INTERRUPT) throw DeadlineExceeded(message);
  throw DatabaseError(message);
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, "prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source gives up its handle, so it is finalized once; finalizing null does nothing.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go away before step.
  int rc = sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, Blob value) {
  int rc = sqlite3_bind_blob(stmt_, index, value.bytes.data(), static_cast<int>(value.bytes.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) fail(db_, rc, "bind");
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, sqlite3_extended_errcode(db_), "step");
}

void Statement::run() {
  while (step()) {
  }
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  // Fetched before its length, because sqlite3_column_bytes has to count the text after any
  // conversion. NULL comes back as an empty string; optionalText keeps the two apart.
  const auto* data = sqlite3_column_text(stmt_, column);
  if (!data) return {};
  return std::string(reinterpret_cast<const char*>(data),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::blob(int column) const {
  const auto* data = sqlite3_column_blob(stmt_, column);
  if (!data) return {};
  return std::string(static_cast<const char*>(data),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

Database::Database(const std::filesystem::path& file) : file_(file) {
  int rc = sqlite3_open_v2(file.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::string message = "cannot open " + file.string() + ": " +
                          (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    // A failed open can still leave a handle, which is closed only after its message was copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(message);
  }
  try {
    // The command-line operations open the same file while the service runs.
    sqlite3_busy_timeout(db_, 5000);
    execStatic("PRAGMA journal_mode = WAL");
    // This setting belongs to the connection, not to the file, so it has to be made on every
    // writable open.
    execStatic("PRAGMA foreign_keys = ON");
    execStatic("PRAGMA synchronous = NORMAL");
    migrate();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the handle is closed
    // here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Database::Database(const std::filesystem::path& file, ReadOnly,
                   std::chrono::steady_clock::time_point deadline)
    : file_(file), deadline_(deadline) {
  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = "cannot open " + file.string() + " to read: " +
                          (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(message);
  }
  sqlite3_busy_timeout(db_, 5000);
  // Asked every thousand virtual-machine steps; a non-zero answer interrupts the statement.
  sqlite3_progress_handler(
      db_, 1000,
      [](void* at) {
        // The pointer leads to deadline_ inside this object, which can be neither copied nor
        // moved, so the address holds as long as the connection.
        return std::chrono::steady_clock::now() >
                       *static_cast<std::chrono::steady_clock::time_point*>(at)
                   ? 1
                   : 0;
      },
      &deadline_);
}

std::unique_ptr<Database> Database::reader(std::chrono::steady_clock::time_point deadline) const {
  return std::unique_ptr<Database>(new Database(file_, ReadOnly{}, deadline));
}

// Statements must be gone by now: sqlite3_close refuses a connection that still has one.
Database::~Database() { sqlite3_close(db_); }

void Database::execStatic(const char* sql) {
  char* error = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw DatabaseError(message);
  }
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

int Database::schemaVersion() {
  Statement stmt(db_, "PRAGMA user_version");
  stmt.step();
  return static_cast<int>(stmt.integer(0));
}

int Database::latestSchemaVersion() { return static_cast<int>(migrations().size()); }

void Database::migrate() {
  const auto steps = migrations();
  // One step per transaction, re-reading the version inside it: another process may be
  // migrating the same file at the same moment.
  for (;;) {
    execStatic("BEGIN IMMEDIATE");
    try {
      // With 5 steps and a file at version 3, this pass runs steps[3] and stores 4, the next runs
      // steps[4] and stores 5, and the one after finds 5 and returns. A new file starts at 0.
      int version = schemaVersion();
      if (version > static_cast<int>(steps.size())) {
        throw DatabaseError("the data file has schema version " + std::to_string(version) +
                            ", newer than this program (" + std::to_string(steps.size()) + ")");
      }
      if (version == static_cast<int>(steps.size())) {
        execStatic("COMMIT");
        return;
      }
      execStatic(steps[static_cast<size_t>(version)].sql);
      execStatic(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
      execStatic("COMMIT");
    } catch (...) {
      // Called directly so that a failing rollback cannot replace the exception being passed on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

}  // namespace tarvel::ls
