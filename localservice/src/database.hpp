// SQLite storage: one connection guarded by a mutex, prepared statements only, and the ordered
// migrations that bring a data file to the current schema.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <memory>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvel::ls {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes stored as a BLOB rather than text.
struct Blob {
  std::string_view bytes;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, Blob value);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, nullptr);
  }

  // Advances to the next row; false when done. Throws on errors (constraint violations included).
  bool step();
  // Runs a statement that returns no rows.
  void run();

  bool isNull(int column) const;
  std::int64_t integer(int column) const;
  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::string blob(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Thrown by Statement::step for UNIQUE and other constraint violations, so callers can answer 409.
class ConstraintError : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

// Thrown by a statement of a reader (Database::reader) once its deadline has passed.
class DeadlineExceeded : public DatabaseError {
 public:
  using DatabaseError::DatabaseError;
};

class Database {
 public:
  // Opens (creating when absent) the file, turns on WAL and foreign keys, and migrates it.
  explicit Database(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs fn(*this) holding the connection; for reads and single statements.
  template <class F>
  auto read(F&& fn) {
    std::lock_guard lock(mutex_);
    return fn(*this);
  }
  // Runs fn(*this) inside one write transaction; rolls back when fn throws.
  template <class F>
  auto write(F&& fn) {
    std::lock_guard lock(mutex_);
    execStatic("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(fn(*this))>) {
        fn(*this);
        execStatic("COMMIT");
      } else {
        auto result = fn(*this);
        execStatic("COMMIT");
        return result;
      }
    } catch (...) {
      execStatic("ROLLBACK");
      throw;
    }
  }

  // A prepared statement with its parameters bound in order (only valid inside read/write).
  template <class... Args>
  Statement prepare(std::string_view sql, const Args&... args) {
    Statement stmt(db_, sql);
    int index = 0;
    (stmt.bind(++index, args), ...);
    return stmt;
  }
  std::int64_t lastInsertId() const;
  int changes() const;

  int schemaVersion();
  static int latestSchemaVersion();

  // A read-only connection of its own to the same file, for one long read: it takes no lock the
  // other requests need, and its statements stop with DeadlineExceeded once `deadline` passes.
  std::unique_ptr<Database> reader(std::chrono::steady_clock::time_point deadline) const;

 private:
  struct ReadOnly {};
  Database(const std::filesystem::path& file, ReadOnly,
           std::chrono::steady_clock::time_point deadline);

  // For fixed SQL written in this program only (transactions, pragmas, migrations).
  void execStatic(const char* sql);
  void migrate();

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::filesystem::path file_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace tarvel::ls
