// The data file: migrations, versions, transactions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "database.hpp"
#include "harness.hpp"

namespace tarvel::ls::test {
namespace {

TEST(Database, MigratesAFreshFileAndKeepsDataAcrossOpens) {
  TempDir dir;
  auto file = dir.path() / "tarvel.sqlite3";
  {
    Database db(file);
    EXPECT_EQ(db.read([](Database& d) { return d.schemaVersion(); }), Database::latestSchemaVersion());
    auto mode = db.read([](Database& d) {
      auto stmt = d.prepare("PRAGMA journal_mode");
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
  std::string sql = "PRAGMA user_version = " + std::to_string(Database::latestSchemaVersion() + 1);
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  try {
    Database db(file);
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
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace tarvel::ls::test
