// What the session holds for the other sides without a server: the database it hands out and the
// blacklist that follows every database open.

#include <gtest/gtest.h>

#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"

namespace {
// Inserts into the database of whoever myUserId names at that moment, so set it first. In these
// tests status -1 puts a contact on the blacklist and 2 does not. A failed ASSERT leaves only this
// helper, not the calling test.
void storeContact(const QString& userId, int status) {
  auto row = std::make_shared<VQUserObject>();
  row->userId = userId;
  row->userNickname = QStringLiteral("n") + userId;
  row->status = status;
  ASSERT_TRUE(row->insert());
}
}  // namespace

TEST(SessionSharedState, OpenUserDbIsTheModelsOneConnection) {
  VQXMPP& session = VQXMPP::sharedInstance();
  SQLite::Database* db = session.openUserDb(QStringLiteral("10001"));
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db, VQUserDb::sharedInstance().openUserDb(QStringLiteral("10001")));
  // An id that would climb out of the folder as a path gets no database.
  EXPECT_EQ(session.openUserDb(QStringLiteral("../x")), nullptr);
}

TEST(SessionSharedState, BlacklistIsReloadedAtEveryDatabaseOpen) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("10001"));
  storeContact(QStringLiteral("20001"), -1);
  storeContact(QStringLiteral("20002"), 2);
  // made after the store opened the database: it loads the list itself
  VQXMPP& session = VQXMPP::sharedInstance();
  EXPECT_EQ(session.blackList(), QSet<QString>{QStringLiteral("20001")});

  // another user's database: that user's list replaces it (its rows are written after the open,
  // so they count from the next open on)
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("10009"));
  storeContact(QStringLiteral("20003"), -1);
  EXPECT_TRUE(session.blackList().isEmpty());
  // An entry held only in memory: it must vanish when the next open replaces the list.
  session.addToBlackList(QStringLiteral("stale"));
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("10001"));
  // More than a check: changing myUserId alone does not reload the list, and this call is what
  // opens the other user's database.
  ASSERT_NE(VQUserDb::currentDb(), nullptr);
  EXPECT_EQ(session.blackList(), QSet<QString>{QStringLiteral("20001")});
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("10009"));
  ASSERT_NE(VQUserDb::currentDb(), nullptr);
  // The row written after the first open of this database now counts, and "stale" has not come
  // back.
  EXPECT_EQ(session.blackList(), QSet<QString>{QStringLiteral("20003")});
}

TEST(SessionSharedState, IsEncryptAllIsReadOnceAtCreation) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::isEncrypt, true);
  VQXMPP& session = VQXMPP::sharedInstance();
  EXPECT_TRUE(session.isEncryptAll());
  VQUserDefaults::standard().setObject(VQDefaultsKey::isEncrypt, false);
  // Still true after the setting changed, so the setting has to be in place before the session is
  // created.
  EXPECT_TRUE(session.isEncryptAll());
}

TEST(SessionSharedState, InstallsItselfAsTheStoresSender) {
  VQXMPP& session = VQXMPP::sharedInstance();
  EXPECT_EQ(VQMessageSender::current(), &session);
}

TEST(SessionSharedState, ReadDeleteNotificationDeletesTheStoredMessage) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("10001"));
  // Called for its effect alone: the session must exist before the post, since it is the one that
  // reacts to it.
  VQXMPP::sharedInstance();
  auto m = std::make_shared<VQMessageObject>();
  m->setMessageId(QStringLiteral("burn-after-reading"));
  m->setType(VQMessageType::kImage);
  m->setFromUserId(QStringLiteral("10002"));
  m->setToUserId(QStringLiteral("10001"));
  m->setTimeSend(1700000000.0);
  ASSERT_TRUE(m->insert());
  // Proves the row was there, without which the empty result at the end would say nothing. The
  // check after the post does not wait, so the deletion has to happen within post() itself.
  ASSERT_EQ(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(QStringLiteral("10002")).size(), 1u);
  VQNotificationCenter::defaultCenter().post(VQNote::kCellReadDelNotification, m);
  EXPECT_TRUE(VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(QStringLiteral("10002")).empty());
}
