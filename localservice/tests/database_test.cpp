// The data file: migrations, versions, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database.hpp"
#include "harness.hpp"
#include "migrations.hpp"

namespace tarvel::ls::test {
namespace {

// Opens data files in a temporary directory and checks what Database does with them: it brings a
// schema up to date, keeps the rows, refuses a newer file and undoes a failed write. The migration
// tests go round it with plain SQLite to build files as older versions left them, let Database
// upgrade them, and compare the outcome with a fresh file through schemaOf. The number in
// user_version links these parts. Blocks around a Database matter, because it is closed where they
// end and the file is then opened again.
TEST(Database, MigratesAFreshFileAndKeepsDataAcrossOpens) {
  TempDir dir;
  auto file = dir.path() / "tarvel.sqlite3";
  {
    Database db(file);
    EXPECT_EQ(db.read([](Database& d) { return d.schemaVersion(); }), Database::latestSchemaVersion());
    auto mode = db.read([](Database& d) {
      auto stmt = d.prepare("PRAGMA journal_mode");
      // Column values can be read only after step has moved to a row.
      stmt.step();
      return stmt.text(0);
    });
    EXPECT_EQ(mode, "wal");
    db.write([](Database& d) {
      d.prepare("INSERT INTO users (email, created_at, updated_at) VALUES (?, ?, ?)", "a@b.nl",
                "t", "t")
          .run();
    });
  }
  Database again(file);
  EXPECT_EQ(again.read([](Database& d) { return d.schemaVersion(); }),
            Database::latestSchemaVersion());
  auto count = again.read([](Database& d) {
    // Stored in small letters and looked up in capitals; the count of 1 shows that addresses
    // compare without regard to case.
    auto stmt = d.prepare("SELECT count(*) FROM users WHERE email = ?", "A@B.NL");
    stmt.step();
    return stmt.integer(0);
  });
  EXPECT_EQ(count, 1);
}

TEST(Database, RefusesAFileFromANewerProgram) {
  TempDir dir;
  auto file = dir.path() / "tarvel.sqlite3";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  // One above the latest is the smallest version this program cannot know. The file has no tables,
  // so the number alone must lead to the refusal.
  std::string sql = "PRAGMA user_version = " + std::to_string(Database::latestSchemaVersion() + 1);
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  try {
    Database db(file);
    // Reached when the constructor did not throw.
    FAIL() << "opened a newer schema";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos);
  }
}

TEST(Database, FailedWriteLeavesNothingBehind) {
  TempDir dir;
  Database db(dir.path() / "tarvel.sqlite3");
  auto insert = [](Database& d, const char* email) {
    d.prepare("INSERT INTO users (email, created_at, updated_at) VALUES (?, 't', 't')", email).run();
  };
  db.write([&](Database& d) { insert(d, "first@b.nl"); });
  // The first insert in this callback succeeds and the next one collides with the row stored
  // before. The exception has to undo both and still reach the caller.
  EXPECT_THROW(db.write([&](Database& d) {
                 insert(d, "second@b.nl");
                 insert(d, "FIRST@b.nl");  // unique, case-insensitively
               }),
               ConstraintError);
  auto count = db.read([](Database& d) {
    auto stmt = d.prepare("SELECT count(*) FROM users");
    stmt.step();
    return stmt.integer(0);
  });
  // The one row is from the earlier write; a count of 2 would mean that half of the failed write
  // had stayed.
  EXPECT_EQ(count, 1);
}

// Everything that makes up a schema, read with plain SQLite: each object's definition and each
// table's columns.
std::vector<std::string> schemaOf(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  std::vector<std::string> out;
  auto collect = [&](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = sqlite3_column_text(stmt, i);
        // SQL NULL arrives as a null pointer, from which no string can be built; indexes that
        // SQLite makes itself have such an empty definition. The bar keeps neighbouring columns
        // apart, so "ab" and "c" differ from "a" and "bc".
        row += std::string(text ? reinterpret_cast<const char*>(text) : "NULL") + "|";
      }
      out.push_back(row);
    }
    // Statements must be finalized before the close, or sqlite3_close refuses and the file stays
    // open.
    sqlite3_finalize(stmt);
  };
  collect("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  std::vector<std::string> tables;
  {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  for (const auto& table : tables) collect("PRAGMA table_info(" + table + ")");
  // Puts the version in the comparison too, so an upgrade that forgets to raise it is noticed.
  collect("PRAGMA user_version");
  sqlite3_close(db);
  return out;
}

TEST(Migrations, FilesAreNumberedFromOneWithoutGaps) {
  auto steps = migrations();
  ASSERT_FALSE(steps.empty());
  for (size_t i = 0; i < steps.size(); ++i) {
    char prefix[8];
    // The index starts at 0 and the files at 1, so the first prefix is "0001_". Searching with
    // rfind from position 0 tests whether the name begins with it.
    std::snprintf(prefix, sizeof prefix, "%04zu_", i + 1);
    EXPECT_EQ(std::string(steps[i].name).rfind(prefix, 0), 0u) << steps[i].name;
  }
}

TEST(Migrations, AFileUpgradedFromEveryOlderVersionEqualsAFreshOne) {
  TempDir dir;
  auto fresh = dir.path() / "fresh.sqlite3";
  { Database db(fresh); }
  // The Database above was closed by its own braces, so the file is complete when it is read here.
  const auto want = schemaOf(fresh);
  const auto steps = migrations();
  // Stops one short of the number of steps, since a file with them all applied needs no upgrade.
  // With three steps, versions 1 and 2 are tried.
  for (size_t version = 1; version < steps.size(); ++version) {
    SCOPED_TRACE("from version " + std::to_string(version));
    auto file = dir.path() / ("v" + std::to_string(version) + ".sqlite3");
    // The file as the program of that version left it, with an account in it.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    for (size_t i = 0; i < version; ++i)
      ASSERT_EQ(sqlite3_exec(raw, steps[i].sql, nullptr, nullptr, nullptr), SQLITE_OK) << steps[i].name;
    // The steps were run directly, so the version has to be set by hand; at 0 the file would pass
    // for a new one.
    std::string setVersion = "PRAGMA user_version = " + std::to_string(version);
    ASSERT_EQ(sqlite3_exec(raw, setVersion.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO users (email, created_at, updated_at) "
                           "VALUES ('kept@example.nl', 't', 't')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    {
      // Opening the file is what upgrades it, and the block closes it again before schemaOf reads
      // it.
      Database upgraded(file);
      auto kept = upgraded.read([](Database& d) {
        auto stmt = d.prepare("SELECT count(*) FROM users WHERE email = 'kept@example.nl'");
        stmt.step();
        return stmt.integer(0);
      });
      EXPECT_EQ(kept, 1);
    }
    // The comparison includes the SQL text that SQLite keeps, so a later step must leave the same
    // definitions whichever version it started from.
    EXPECT_EQ(schemaOf(file), want);
  }
}

}  // namespace
}  // namespace tarvel::ls::test
