// The store's fast paths must answer exactly as the plain ones did: bursts in one transaction,
// pages found by key, the bounded statement cache, the tables it knows, the typed results.

#include <gtest/gtest.h>

#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "Sentinel.h"
#include "VQClock.h"
#include "VQLog.h"
#include "VQMessageObject.h"
#include "VQSql.h"
#include "VQStoreBurst.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

namespace {

const QString kMe = QStringLiteral("1000");
const QString kPeer = QStringLiteral("2000");

class StoreBurst : public ::testing::Test {
 protected:
  void SetUp() override {
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
    VQClock::setCurrent(&clock_);
  }

  static SQLite::Database* db() { return VQUserDb::currentDb(); }

  VQMessagePtr received(const QString& content, std::optional<double> timeSend) {
    auto m = std::make_shared<VQMessageObject>();
    m->setFromUserId(kPeer);
    m->setToUserId(kMe);
    m->setType(VQMessageType::kText);
    m->setContent(content);
    m->setTimeSend(timeSend);
    m->setMessageId(QUuid::createUuid().toString(QUuid::Id128));
    return m;
  }

  // Whether a connection of its own sees the row: only committed rows are seen there.
  static bool committed(const QString& messageId) {
    try {
      SQLite::Database other(VQUserDb::databasePath(kMe).toStdString(), SQLite::OPEN_READONLY);
      SQLite::Statement q(other, "SELECT 1 FROM \"msg_2000\" WHERE messageId=?");
      q.bind(1, messageId.toStdString());
      return q.executeStep();
    } catch (const std::exception&) {
      return false;
    }
  }

  // Page n as an OFFSET query over the whole conversation would give it, oldest first.
  static QStringList byOffset(int page) {
    QStringList out;
    const auto rows = VQSql::query(db(),
                                   "SELECT content FROM \"msg_2000\" WHERE (fromUserId=? OR toUserId=?) AND type<>26 "
                                   "ORDER BY timeSend DESC, messageNo DESC LIMIT 20 OFFSET ?",
                                   {kPeer, kPeer, page * 20});
    for (const auto& r : *rows) out.prepend(r.value("content").toString());
    return out;
  }
  static QStringList byPage(int page) {
    QStringList out;
    for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, page)) out << m->content();
    return out;
  }

  VQManualClock clock_;
};

TEST_F(StoreBurst, RowsOfABurstCommitTogetherWhenControlReturnsAndReceiptsWaitForThatCommit) {
  auto& burst = VQStoreBurst::sharedInstance();
  const int commitsBefore = burst.commits();
  burst.begin(db());
  QStringList ids;
  int answered = 0;
  for (int i = 0; i < 3; ++i) {
    auto m = received(QString::number(i), 1700000000.0 + i);
    ASSERT_TRUE(m->insert().stored());
    ids << m->messageId();
    burst.afterCommit([&] { ++answered; });
  }
  EXPECT_EQ(answered, 0);
  EXPECT_FALSE(committed(ids.front()));
  EXPECT_EQ(byPage(0), QStringList({"0", "1", "2"}));  // the own connection reads its rows at once

  ASSERT_TRUE(settleQueuedEvents());
  EXPECT_FALSE(burst.isOpen());
  EXPECT_EQ(burst.commits(), commitsBefore + 1);
  EXPECT_EQ(answered, 3);
  for (const QString& id : ids) EXPECT_TRUE(committed(id));

  // Outside a burst the waiting work runs at once: each statement committed on its own.
  auto m = received("alone", 1700000100.0);
  ASSERT_TRUE(m->insert().stored());
  burst.afterCommit([&] { ++answered; });
  EXPECT_EQ(answered, 4);
  EXPECT_TRUE(committed(m->messageId()));
}

TEST_F(StoreBurst, ABurstOverManyConversationsReadsEachBackAndKnowsWhatItStoredAlready) {
  auto& burst = VQStoreBurst::sharedInstance();
  burst.begin(db());
  std::vector<VQMessagePtr> stored;
  for (int round = 0; round < 2; ++round)
    for (int peer = 0; peer < 300; ++peer) {
      auto m = received(QStringLiteral("%1.%2").arg(peer).arg(round), 1700000000.0 + round * 1000 + peer);
      m->setFromUserId(QString::number(4000 + peer));
      ASSERT_EQ(m->insert().status(), VQStoreResult::Stored);
      stored.push_back(m);
    }
  // The same messages again in the same burst, as a server resending them would bring them.
  for (const auto& m : stored) EXPECT_EQ(m->insert().status(), VQStoreResult::Duplicate) << m->content().toStdString();
  QStringList page;
  for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser("4150", 0)) page << m->content();
  EXPECT_EQ(page, QStringList({"150.0", "150.1"}));
  ASSERT_TRUE(burst.commit());
  for (const auto& m : stored) EXPECT_EQ(m->insert().status(), VQStoreResult::Duplicate);
}

// The row number is the table's row id: unique without a second index, and never handed out again
// once its row is deleted, in the tables made now and in those made with the former declaration.
TEST_F(StoreBurst, RowNumbersStayUniqueAndAreNeverReusedWithOrWithoutTheFormerUniqueIndex) {
  ASSERT_TRUE(VQSql::exec(db(),
                          "CREATE TABLE \"msg_2001\" (messageNo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, "
                          "fromUserId VARCHAR, toUserId VARCHAR, content VARCHAR, timeSend DATETIME, timeReceive "
                          "DATETIME, type INTEGER, messageId VARCHAR, fileData VARCHAR, fileName VARCHAR, fileSize "
                          "INTEGER, location_x INTEGER, location_y INTEGER, timeLen INTEGER, isRead INTEGER, isSend "
                          "INTEGER, objectId TEXT, isReceive INTEGER, isUpload INTEGER, fromUserName VARCHAR, "
                          "toUserName VARCHAR, isReadDel INTEGER, fromId VARCHAR, toId VARCHAR, readPersons INTEGER, "
                          "readTime DATETIME)"));
  for (const QString& peer : {kPeer, QStringLiteral("2001")}) {
    std::vector<VQMessagePtr> rows;
    for (int i = 0; i < 3; ++i) {
      auto m = received(QString::number(i), 1700000000.0 + i);
      m->setFromUserId(peer);
      ASSERT_TRUE(m->insert().stored()) << peer.toStdString();
      EXPECT_EQ(m->insert().status(), VQStoreResult::Duplicate) << peer.toStdString();
      rows.push_back(VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer, 0).back());
    }
    EXPECT_LT(*rows[0]->messageNo(), *rows[1]->messageNo());
    EXPECT_LT(*rows[1]->messageNo(), *rows[2]->messageNo());
    ASSERT_TRUE(rows[2]->deleteMessage());
    auto next = received("after the newest went", 1700000010.0);
    next->setFromUserId(peer);
    ASSERT_TRUE(next->insert().stored());
    const auto page = VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer, 0);
    ASSERT_EQ(page.size(), 3u) << peer.toStdString();
    EXPECT_GT(*page.back()->messageNo(), *rows[2]->messageNo()) << peer.toStdString();
  }
  EXPECT_EQ(VQSql::scalar(db(), "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='msg_2000' AND "
                                "sql IS NULL")
                .toInt(),
            0);
}

TEST_F(StoreBurst, ClosingTheDatabaseCommitsTheOpenBurstFirst) {
  auto& burst = VQStoreBurst::sharedInstance();
  burst.begin(db());
  auto m = received("kept", 1700000000.0);
  ASSERT_TRUE(m->insert().stored());
  bool answered = false;
  burst.afterCommit([&] { answered = true; });
  VQUserDb::sharedInstance().close();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(committed(m->messageId()));
}

TEST_F(StoreBurst, StoreResultsTellAStoredRowFromADuplicateAnIgnoredKindAndAFailure) {
  auto m = received("once", 1700000000.0);
  EXPECT_EQ(m->insert().status(), VQStoreResult::Stored);
  EXPECT_EQ(m->insert().status(), VQStoreResult::Duplicate);
  EXPECT_FALSE(m->insert());  // the bool form: nothing new was written

  auto typing = received("", 1700000001.0);
  typing->setType(VQMessageType::kTyping);
  EXPECT_EQ(typing->insert().status(), VQStoreResult::Ignored);

  // A table removed behind the store's back is made again.
  ASSERT_TRUE(VQSql::exec(db(), "DROP TABLE \"msg_2000\""));
  EXPECT_EQ(received("again", 1700000002.0)->insert().status(), VQStoreResult::Stored);

  VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::myUserId);
  EXPECT_EQ(received("nobody", 1700000003.0)->insert().status(), VQStoreResult::Failed);
}

TEST_F(StoreBurst, AFailedStatementIsLoggedWithItsText) {
  SQLite::Database* d = db();
  QStringList lines;
  VQLog::setSink([&](const QString& line) { lines << line; });
  EXPECT_FALSE(VQSql::exec(d, "UPDATE \"no_such_table\" SET a=? WHERE b=?", {1, QStringLiteral("secret value")}));
  VQLog::setSink(nullptr);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains("UPDATE \"no_such_table\" SET a=? WHERE b=?")) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains("secret value"));
}

TEST_F(StoreBurst, PagesFoundByKeyAreTheRowsAtThoseOffsetsWhileTheConversationChanges) {
  // Equal send times, send times that are whole seconds, rows without a send time, read notices.
  int n = 0;
  for (int i = 0; i < 90; ++i) {
    std::optional<double> t = 1700000000.0 + (i / 3);
    if (i % 4 == 0) t = *t + 0.25;
    if (i % 17 == 5) t.reset();
    ASSERT_TRUE(received(QString::number(n++), t)->insert());
    if (i % 11 == 0) {
      auto notice = received("notice", t);
      notice->setType(VQMessageType::kRead);
      ASSERT_TRUE(notice->insert());
    }
  }
  const auto samePages = [&](const std::vector<int>& order) {
    for (int page : order) EXPECT_EQ(byPage(page), byOffset(page)) << "page " << page;
  };
  samePages({0, 1, 2, 3, 4, 5});
  samePages({4, 1, 3});  // out of order, from what was remembered

  // A new newest message moves every page by one row; a deleted one moves them back.
  auto newest = received(QString::number(n++), 1700000999.0);
  ASSERT_TRUE(newest->insert());
  samePages({3, 0, 1, 2, 4});
  ASSERT_TRUE(VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 2).front()->deleteMessage());
  samePages({0, 1, 2, 3, 4});
  EXPECT_TRUE(byPage(5).isEmpty());
  EXPECT_TRUE(byPage(9).isEmpty());
}

TEST_F(StoreBurst, TheStatementCacheKeepsTheMostRecentlyUsedWithinItsBound) {
  SQLite::Database* d = db();
  const QString kept = QStringLiteral("SELECT 1 AS kept");
  const QString first = QStringLiteral("SELECT 1 AS n0");
  ASSERT_TRUE(VQSql::scalar(d, kept).isValid());
  for (int i = 0; i < VQSql::kStatementCacheSize + 50; ++i) {
    ASSERT_TRUE(VQSql::scalar(d, QStringLiteral("SELECT 1 AS n%1").arg(i)).isValid());
    if (i % 100 == 0) {
      ASSERT_TRUE(VQSql::scalar(d, kept).isValid());  // in use all along
    }
  }
  EXPECT_EQ(VQSql::cachedStatements(d), VQSql::kStatementCacheSize);
  EXPECT_TRUE(VQSql::isCached(d, kept));
  EXPECT_FALSE(VQSql::isCached(d, first));
}

}  // namespace

// A burst whose commit fails takes its rows back and the row numbers reserved with them: the
// numbers stored after it are reserved anew, so that none comes back after a delete and a restart.
TEST_F(StoreBurst, ANumberUsedAfterAFailedCommitIsNeverUsedAgain) {
  auto highest = [this] {
    return VQSql::scalar(db(), "SELECT ifnull(max(messageNo),0) FROM \"msg_2000\"").toLongLong();
  };
  // A commit that fails: a deferred reference left dangling in the same transaction.
  ASSERT_TRUE(VQSql::exec(db(), "PRAGMA foreign_keys=ON"));
  ASSERT_TRUE(VQSql::exec(db(), "CREATE TABLE parent (id INTEGER PRIMARY KEY)"));
  ASSERT_TRUE(VQSql::exec(db(), "CREATE TABLE child (parent INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY "
                                "DEFERRED)"));
  auto& burst = VQStoreBurst::sharedInstance();
  burst.begin(db());
  ASSERT_TRUE(received("rolled back", 1700000000.0)->insert().stored());
  ASSERT_TRUE(VQSql::exec(db(), "INSERT INTO child VALUES (42)"));
  ASSERT_FALSE(burst.commit());
  ASSERT_EQ(highest(), 0);

  std::vector<VQMessagePtr> kept;
  for (int i = 0; i < 3; ++i) {
    kept.push_back(received(QString("kept %1").arg(i), 1700000001.0 + i));
    ASSERT_TRUE(kept.back()->insert().stored());
  }
  const qint64 used = highest();
  for (const auto& m : kept) ASSERT_TRUE(m->deleteMessage());
  VQUserDb::sharedInstance().close();
  auto next = received("after a restart", 1700000010.0);
  ASSERT_TRUE(next->insert().stored());
  EXPECT_GT(highest(), used);
}
