#pragma once
// A fresh, empty library for one test on each engine: a new SQLite file in a
// temporary folder, or a new database on the PostgreSQL test server (named
// by KATHRIX_TEST_PG_URL, else by the state file of the CTest fixture that
// started it). No server is a failure, never a skip.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "library/Library.h"
#include "library/Location.h"
#include "support/ResultChecks.h"

namespace kx::test {

enum class Engine { SQLite, PostgreSQL };

inline std::string EngineName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The URL of the test server's maintenance database; empty with a reason.
inline std::string ServerUrl(std::string& why) {
  if (const char* url = std::getenv("KATHRIX_TEST_PG_URL"); url && *url) return url;
  const char* state = std::getenv("KATHRIX_TEST_PG_STATE");
  if (!state || !*state) {
    why =
        "no PostgreSQL test server: KATHRIX_TEST_PG_URL and KATHRIX_TEST_PG_STATE are unset (run the tests "
        "with ctest, or start one with scripts/pg-test-server.sh)";
    return "";
  }
  std::ifstream in(state);
  std::string url;
  std::getline(in, url);
  if (url.empty()) why = std::string("no PostgreSQL test server: ") + state + " names none";
  return url;
}

// A plain Qt SQL connection named `name` to the library at `loc`, not yet
// open.
inline QSqlDatabase AddConnection(const library::Location& loc, const QString& name) {
  QSqlDatabase db = QSqlDatabase::addDatabase(loc.postgres ? "QPSQL" : "QSQLITE", name);
  if (loc.postgres) {
    db.setHostName(QString::fromStdString(loc.server.host));
    if (loc.server.port > 0) db.setPort(loc.server.port);
    db.setUserName(QString::fromStdString(loc.server.user));
    db.setDatabaseName(QString::fromStdString(loc.server.database));
  } else {
    db.setDatabaseName(QString::fromStdString(loc.file));
  }
  return db;
}

// Runs statements on the server's maintenance database (creating and
// dropping the tests' databases).
inline bool AdminExec(const std::string& sql, std::string& why) {
  const std::string url = ServerUrl(why);
  if (url.empty()) return false;
  const auto loc = library::ParseLocation(url);
  if (!loc) {
    why = loc.error();
    return false;
  }
  static std::atomic<int> n{0};
  const QString name = QString("kathrix-test-admin-%1").arg(++n);
  bool ok = false;
  {
    QSqlDatabase db = AddConnection(*loc, name);
    if (!db.open()) {
      why = "cannot reach the PostgreSQL test server: " + db.lastError().text().toStdString();
    } else {
      QSqlQuery q(db);
      ok = q.exec(QString::fromStdString(sql));
      if (!ok) why = q.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

class FreshLibrary {
 public:
  explicit FreshLibrary(Engine e) : engine_(e) {
    if (e == Engine::SQLite) {
      where_ = dir_.filePath("library.sqlite").toStdString();
      return;
    }
    std::random_device rd;
    db_ = "kathrix_test_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
          std::to_string(rd() % 1000000);
    if (!AdminExec("CREATE DATABASE " + db_, why_)) {
      db_.clear();
      return;
    }
    const auto loc = library::ParseLocation(ServerUrl(why_));
    where_ = "postgresql://" + loc->server.user + "@/" + db_ + "?host=" + loc->server.host;
    if (loc->server.port > 0) where_ += "&port=" + std::to_string(loc->server.port);
  }
  ~FreshLibrary() {
    if (!db_.empty()) {
      std::string ignored;
      AdminExec("DROP DATABASE IF EXISTS " + db_ + " WITH (FORCE)", ignored);
    }
  }
  // Empty (with why()) when the engine is not there: the test must fail.
  const std::string& where() const { return where_; }
  const std::string& why() const { return why_; }
  Engine engine() const { return engine_; }
  // The test's database on the server; empty for SQLite.
  const std::string& database() const { return db_; }

  std::unique_ptr<library::Library> open() {
    auto lib = library::Library::open(where_, library::Access::Keep);
    EXPECT_TRUE(lib) << lib.error();
    return lib ? std::move(*lib) : nullptr;
  }

 private:
  Engine engine_;
  QTemporaryDir dir_;
  std::string where_, db_, why_;
};

// The helper program that keeps records, from the build directory.
inline QString KeeperProgram() {
  const char* dir = std::getenv("KATHRIX_BIN_DIR");
  const QString binDir = dir && *dir ? QString::fromUtf8(dir) : QCoreApplication::applicationDirPath();
  return binDir + "/library_keeper";
}

// A plain Qt SQL connection to a test library, for looking under the
// library's own code (an old schema, integrity checks).
// The URL of the test library for another login.
inline std::string AsUser(const std::string& where, const std::string& user) {
  const auto loc = library::ParseLocation(where);
  std::string url = "postgresql://" + user + "@/" + loc->server.database + "?host=" + loc->server.host;
  if (loc->server.port > 0) url += "&port=" + std::to_string(loc->server.port);
  return url;
}

class RawConnection {
 public:
  explicit RawConnection(const std::string& where) {
    static std::atomic<int> n{0};
    name_ = QString("kathrix-test-raw-%1").arg(++n);
    const auto loc = library::ParseLocation(where);
    QSqlDatabase db = AddConnection(*loc, name_);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  ~RawConnection() {
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  // Runs a statement; fails the test when it fails.
  void exec(const std::string& sql) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    EXPECT_TRUE(q.exec(QString::fromStdString(sql))) << sql << ": " << q.lastError().text().toStdString();
  }
  // The first column of the first row, as text.
  std::string scalar(const std::string& sql) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.exec(QString::fromStdString(sql)) || !q.next()) {
      ADD_FAILURE() << sql << ": " << q.lastError().text().toStdString();
      return "";
    }
    return q.value(0).toString().toStdString();
  }

 private:
  QString name_;
};

}  // namespace kx::test
