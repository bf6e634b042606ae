// A user's database damaged on disk in the ways disks and crashes damage files: each is found at
// the open, moved aside as it was found, the readable rows come back in a fresh file and the
// user is told how many and where the old files are.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <iostream>

#include "RecordingDoubles.h"
#include "VQConstant.h"
#include "VQPaths.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDbRecovery.h"

namespace {
constexpr int kRows = 200;
constexpr int kPage = 4096;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A user's database as the store leaves it: a conversation table of kRows messages with bodies
// long enough to fill a few dozen pages, a friend table and an index. With inWal the rows are
// still in the write-ahead log, as a client that never closed its database leaves them.
struct Files {
  QByteArray db, wal;
};
Files makeDatabase(bool inWal) {
  const QString dir = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/build");
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/source.db");
  for (const char* s : {"", "-wal", "-shm"}) QFile::remove(path + s);
  Files files;
  {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA wal_autocheckpoint=0");
    db.exec("CREATE TABLE \"100002\" (messageNo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, messageId VARCHAR, "
            "content VARCHAR, timeSend INTEGER)");
    db.exec("CREATE INDEX \"100002_messageId\" ON \"100002\"(messageId)");
    db.exec("CREATE TABLE friend (userId VARCHAR PRIMARY KEY NOT NULL, userNickname VARCHAR)");
    db.exec("BEGIN");
    for (int i = 1; i <= kRows; ++i) {
      SQLite::Statement st(db, "INSERT INTO \"100002\" (messageId, content, timeSend) VALUES (?, ?, ?)");
      st.bind(1, QStringLiteral("m%1").arg(i).toStdString());
      st.bind(2, QStringLiteral("message %1 ").arg(i).repeated(40).toStdString());
      st.bind(3, 1700000000 + i);
      st.exec();
    }
    db.exec("INSERT INTO friend VALUES ('100002', 'Bob')");
    db.exec("COMMIT");
    if (!inWal) db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    files.db = readAll(path);
    files.wal = readAll(path + "-wal");
  }
  return files;
}

QByteArray flipped(QByteArray bytes, qint64 from, qint64 count) {
  for (qint64 i = from; i < from + count && i < bytes.size(); ++i) bytes[int(i)] = char(~bytes[int(i)]);
  return bytes;
}

struct Case {
  const char* name;
  bool inWal;                            // the rows are in the write-ahead log
  std::function<void(Files&)> damage;    // null: left whole
  int fewestRows;                        // of kRows messages
  int mostRows;
};

const Case kCases[] = {
    {"whole", false, nullptr, kRows, kRows},
    {"whole, rows in the log", true, nullptr, kRows, kRows},
    {"header overwritten", false, [](Files& f) { f.db.replace(0, 100, QByteArray(100, 'x')); }, kRows, kRows},
    {"truncated", false, [](Files& f) { f.db.truncate(f.db.size() * 2 / 5); }, 1, kRows - 1},
    {"zero length", false, [](Files& f) { f.db.clear(); }, 0, 0},
    {"not a database", false, [](Files& f) { f.db = QByteArray(f.db.size(), 'j'); }, 0, 0},
    {"pages flipped", false,
     [](Files& f) {
       for (int page : {6, 12, 18}) f.db = flipped(f.db, qint64(page - 1) * kPage, kPage);
     },
     1, kRows - 1},
    {"log damaged", true,
     [](Files& f) {
       // Page data of a frame in the middle of the log (32-byte header, 24-byte frame headers).
       const qint64 frame = (f.wal.size() - 32) / (24 + kPage) / 2;
       f.wal = flipped(f.wal, 32 + frame * (24 + kPage) + 24 + 100, 64);
     },
     kRows * 9 / 10, kRows},
};

int messageRows(SQLite::Database* db) { return VQSql::scalar(db, "SELECT count(*) FROM \"100002\"").toInt(); }
}  // namespace

TEST(UserDbRecovery, EachDamageIsMovedAsideKeptAsFoundAndTheReadableRowsComeBackWithANotice) {
  RecordingAlertService alerts;
  VQAlertService::setCurrent(&alerts);
  const QString documents = VQPaths::documents();
  QDir().mkpath(documents);
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    alerts.alerts.clear();
    const QString user = QStringLiteral("DMG%1").arg(++n);
    const QString path = VQUserDb::databasePath(user);
    Files files = makeDatabase(c.inWal);
    if (c.damage) c.damage(files);
    writeAll(path, files.db);
    if (!files.wal.isEmpty()) writeAll(path + "-wal", files.wal);

    SQLite::Database* db = VQUserDb::sharedInstance().openUserDb(user);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(VQSql::scalar(db, "PRAGMA quick_check").toString(), "ok");
    const int kept = messageRows(db);
    EXPECT_GE(kept, c.fewestRows);
    EXPECT_LE(kept, c.mostRows);
    const QStringList aside = QDir(documents).entryList({user + "-damaged-*.db"});
    if (!c.damage) {
      EXPECT_TRUE(alerts.alerts.empty());
      EXPECT_TRUE(aside.isEmpty());
      continue;
    }
    // The old files lie beside the new one, byte for byte as they were found.
    ASSERT_EQ(aside.size(), 1);
    const QString keptAs = documents + "/" + aside.front();
    EXPECT_EQ(readAll(keptAs), files.db);
    EXPECT_EQ(readAll(keptAs + "-wal"), files.wal);
    // The user is told once, with the count and the place.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    const QString notice = alerts.alerts[0].text;
    EXPECT_TRUE(notice.contains(keptAs)) << notice.toStdString();
    EXPECT_FALSE(notice.contains("SQL错误")) << notice.toStdString();
    // The rows of every table count; the messages are kRows of them.
    const int allRows = kept + VQSql::scalar(db, "SELECT count(*) FROM friend").toInt();
    EXPECT_TRUE(notice.contains(VQConstant::L("VQUserDb_Recovered").arg(allRows).arg(keptAs))) << notice.toStdString();
    std::cout << "[damage] " << c.name << ": " << kept << " of " << kRows << " messages kept; told: "
              << notice.toStdString() << std::endl;
    // The next open finds the fresh file whole: no second notice.
    VQUserDb::sharedInstance().close();
    ASSERT_NE(VQUserDb::sharedInstance().openUserDb(user), nullptr);
    EXPECT_EQ(alerts.alerts.size(), 1u);
  }
  VQUserDb::sharedInstance().close();
}
