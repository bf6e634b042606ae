/*
 * Drives the shared VQUserDb instance and the VQSql helpers against real SQLite files. Requests
 * pass through openUserDb, which reuses the open connection for the same user and switches files
 * for another; the opened hook runs only when a new connection has been made. Because the instance
 * outlives each test, open counts are compared as differences and hooks that capture locals are
 * cleared before the test ends. Other tests open a second connection to the same file to observe
 * commits and locking from outside.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>

#include <SQLiteCpp/Database.h>

#include "VQPaths.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

TEST(UserDb, SameIdTwiceOpensOnceAndFiresTheHookOnce) {
  auto& db = VQUserDb::sharedInstance();
  int hooks = 0;
  // The hook captures a local by reference, so it has to be cleared before this test returns; a
  // later open would otherwise write to a dead variable.
  db.setOpenedHook([&] { ++hooks; });
  // The count runs on across tests, so only the difference from here says how many opens this test
  // caused.
  const int before = db.openCount();
  auto* a = db.openUserDb("1001");
  auto* b = db.openUserDb("1001");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(db.openCount() - before, 1);
  EXPECT_EQ(hooks, 1);
  db.setOpenedHook(nullptr);
}

TEST(UserDb, LowerThenUpperCaseIsOneUpperCaseFile) {
  auto& db = VQUserDb::sharedInstance();
  const int before = db.openCount();
  auto* a = db.openUserDb("abc");
  auto* b = db.openUserDb("ABC");
  EXPECT_EQ(a, b);
  EXPECT_EQ(db.openCount() - before, 1);
  EXPECT_TRUE(QFile::exists(VQUserDb::databasePath("ABC")));
  EXPECT_TRUE(VQUserDb::databasePath("abc").endsWith("/ABC.db"));
}

TEST(UserDb, AnotherUserClosesTheFirstAndHookRunsInsideTheNewDatabase) {
  auto& db = VQUserDb::sharedInstance();
  // The table marks A1's file, so the hook can tell which database it was given.
  ASSERT_TRUE(VQSql::exec(db.openUserDb("A1"), "CREATE TABLE onlyA(x)"));
  // Starts as true so that a hook that did not run, or ran on A1's connection, fails the check at
  // the end.
  bool sawOnlyA = true;
  db.setOpenedHook([&] {
    // The hook is itself a store operation: the inner request must reuse the new connection.
    auto* inner = VQUserDb::sharedInstance().openUserDb("B1");
    sawOnlyA = VQSql::scalar(inner, "SELECT count(*) FROM sqlite_master WHERE name='onlyA'").toInt() == 1;
  });
  const int before = db.openCount();
  db.openUserDb("B1");
  EXPECT_EQ(db.openCount() - before, 1);
  EXPECT_FALSE(sawOnlyA);
  db.setOpenedHook(nullptr);
}

TEST(UserDb, FailedOpenIsRetriedOnTheNextRequest) {
  auto& db = VQUserDb::sharedInstance();
  int hooks = 0;
  db.setOpenedHook([&] { ++hooks; });
  // A folder where the file should be makes the open fail.
  QDir().mkpath(VQUserDb::databasePath("BLOCKED"));
  // The id is upper-cased for the file name, so "blocked" meets the folder BLOCKED.db.
  EXPECT_EQ(db.openUserDb("blocked"), nullptr);
  EXPECT_EQ(hooks, 0);
  QDir(VQUserDb::databasePath("BLOCKED")).removeRecursively();
  EXPECT_NE(db.openUserDb("blocked"), nullptr);
  EXPECT_EQ(hooks, 1);
  db.setOpenedHook(nullptr);
}

TEST(UserDb, AFileThatIsNotADatabaseIsMovedAsideForAFreshOne) {
  QDir().mkpath(VQPaths::documents());
  QFile junk(VQUserDb::databasePath("JUNK"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // One block of the letter j lacks the header string that every SQLite file starts with.
  junk.write(QByteArray(4096, 'j'));
  junk.close();
  EXPECT_NE(VQUserDb::sharedInstance().openUserDb("junk"), nullptr);
  EXPECT_EQ(QDir(VQPaths::documents()).entryList({"JUNK-damaged-*.db"}).size(), 1);
}

TEST(UserDb, DatabaseRunsInWalModeWithNormalSync) {
  auto* db = VQUserDb::sharedInstance().openUserDb("4004");
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(VQSql::scalar(db, "PRAGMA journal_mode").toString(), "wal");
  EXPECT_EQ(VQSql::scalar(db, "PRAGMA synchronous").toInt(), 1);  // NORMAL
  // Every statement commits on its own: a second connection sees the row at once.
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE t(x)"));
  ASSERT_TRUE(VQSql::exec(db, "INSERT INTO t VALUES(1)"));
  // Read-only is enough, and this connection sees committed data only: a transaction left open on
  // db would make the count 0.
  SQLite::Database other(VQUserDb::databasePath("4004").toStdString(), SQLite::OPEN_READONLY);
  EXPECT_EQ(VQSql::scalar(&other, "SELECT count(*) FROM t").toInt(), 1);
  VQSql::forget(&other);
}

TEST(UserDb, AWriteWaitsForAnotherConnectionsTransactionInsteadOfFailing) {
  auto* db = VQUserDb::sharedInstance().openUserDb("4005");
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE t(x)"));
  // Another connection (a tool reading the file, a checkpoint) holds the write lock and lets it go
  // only after our write has started.
  std::atomic<bool> locked{false}, writing{false};
  std::thread other([&] {
    SQLite::Database holder(VQUserDb::databasePath("4005").toStdString(), SQLite::OPEN_READWRITE);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // leave nothing for the insert to meet.
    holder.exec("BEGIN IMMEDIATE");
    locked = true;
    while (!writing) std::this_thread::yield();
    // The flag is raised just before the insert is issued, so the lock is held a further 300 ms to
    // let the insert run into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.exec("COMMIT");
  });
  while (!locked) std::this_thread::yield();
  writing = true;
  EXPECT_TRUE(VQSql::exec(db, "INSERT INTO t VALUES(1)"));
  // The thread uses locals of this test by reference, so it must end before they do.
  other.join();
  EXPECT_EQ(VQSql::scalar(db, "SELECT count(*) FROM t").toInt(), 1);
}

TEST(UserDb, UnusableIdsOpenNothing) {
  for (const QString& id : {QString(), QString(""), QString(".."), QString("a/b")})
    EXPECT_EQ(VQUserDb::sharedInstance().openUserDb(id), nullptr) << id.toStdString();
}

TEST(UserDb, CurrentDbFollowsTheSignedInUserDefault) {
  // Holds only while no user id is stored in the defaults, so it comes before the id is set.
  EXPECT_EQ(VQUserDb::currentDb(), nullptr);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "2002");
  EXPECT_NE(VQUserDb::currentDb(), nullptr);
  EXPECT_EQ(VQUserDb::sharedInstance().openedUserId(), "2002");
}

TEST(Sql, NullAndEmptyBindDifferentlyAndHostileNamesStayQuoted) {
  auto* db = VQUserDb::sharedInstance().openUserDb("3003");
  // The name holds a double quote: unless it is escaped, it would end the identifier early and the
  // rest would run as a DROP TABLE of friend.
  const QString table = VQSql::quoted(R"(msg_x"; DROP TABLE friend;--)");
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE friend(a)"));
  ASSERT_TRUE(VQSql::exec(db, QString("CREATE TABLE IF NOT EXISTS %1(v TEXT)").arg(table)));
  // A null QString is stored as SQL NULL, while the empty one in the next insert is stored as '';
  // the two counts below are 1 each only if they stay apart.
  ASSERT_TRUE(VQSql::exec(db, QString("INSERT INTO %1(v) VALUES(?)").arg(table), {QString()}));
  ASSERT_TRUE(VQSql::exec(db, QString("INSERT INTO %1(v) VALUES(?)").arg(table), {QString("")}));
  EXPECT_EQ(VQSql::scalar(db, QString("SELECT count(*) FROM %1 WHERE v IS NULL").arg(table)).toInt(), 1);
  EXPECT_EQ(VQSql::scalar(db, QString("SELECT count(*) FROM %1 WHERE v = ''").arg(table)).toInt(), 1);
  EXPECT_EQ(VQSql::scalar(db, "SELECT count(*) FROM sqlite_master WHERE name='friend'").toInt(), 1);
  auto rows = VQSql::query(db, QString("SELECT v FROM %1 ORDER BY rowid").arg(table));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  // SQL NULL comes back as an invalid QVariant, which keeps it distinct from the empty text in the
  // second row.
  EXPECT_FALSE((*rows)[0]["v"].isValid());
  EXPECT_EQ((*rows)[1]["v"].toString(), "");
  EXPECT_FALSE(VQSql::query(db, "SELECT * FROM missing_table").has_value());
  EXPECT_FALSE(VQSql::exec(nullptr, "SELECT 1"));
}
