/*
 * Covers two records that travel as dictionaries: a resume, which is also copied to and from a
 * user record, and a blog entry, which is stored in a table and read back in pages. The blog tests
 * run against the fixture's store and its settable clock, with entries coming from direct inserts
 * and from received notices.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "StoreFixture.h"
#include "VQBlogObject.h"
#include "VQUserObject.h"
#include "resumeBaseData.h"

class ResumeAndBlog : public StoreTest {};

TEST_F(ResumeAndBlog, ResumeDictionaryHoldsEveryNumberAndOnlyPresentTexts) {
  resumeBaseData fresh;
  // Numbers are written even when unset, as zero, while a null text leaves its key out.
  const QVariantMap empty = fresh.setDataToDict();
  EXPECT_EQ(empty.size(), 12);
  EXPECT_EQ(empty.value("b").toLongLong(), 0);
  EXPECT_FALSE(empty.contains("name"));

  resumeBaseData r;
  r.getDataFromDict(QJsonDocument::fromJson(R"({"s": true, "m": 0, "cityId": 440300, "w": 3, "salary": 5,
      "b": 946684800, "name": "Ann", "email": "a@example.com"})").object());
  // Short keys map to longer fields, and the boolean "s" leaves again as the number 1.
  EXPECT_TRUE(r.sex);
  EXPECT_EQ(r.workexpId, 3);
  EXPECT_EQ(r.salaryId, 5);
  EXPECT_TRUE(r.telephone.isNull());
  const QVariantMap d = r.setDataToDict();
  EXPECT_EQ(d.value("s").toInt(), 1);
  EXPECT_EQ(d.value("b").toLongLong(), 946684800);
  EXPECT_EQ(d.value("email").toString(), "a@example.com");
  EXPECT_FALSE(d.contains("telephone"));

  VQUserObject u;
  u.copyFromResume(r);
  EXPECT_EQ(u.userNickname, "Ann");
  EXPECT_EQ(u.birthday, 946684800.0);
  EXPECT_EQ(u.sex, 1);
  resumeBaseData back;
  back.copyFromUser(u);
  EXPECT_EQ(back.cityId, 440300);
  EXPECT_EQ(back.name, "Ann");
}

TEST_F(ResumeAndBlog, BlogPagesNewestFirstAndDeletesByTheRecordsOwnUser) {
  for (int i = 0; i < 45; ++i) {
    VQBlogObject b;
    b.userId = i % 2 ? QStringLiteral("30000001") : QStringLiteral("30000002");
    b.msgId = QString::number(i);
    // Moving the clock gives the entries distinct times, so newest first means the highest msgId
    // first.
    clock.advance(1);
    ASSERT_TRUE(b.insert());
  }
  const auto page1 = VQBlogObject::sharedInstance()->getBlogIds(1);
  ASSERT_EQ(page1.size(), 20u);
  // Pages count from zero with 20 entries: page 0 holds 44 to 25, page 1 holds 24 to 5, and page 2
  // the last five.
  EXPECT_EQ(page1.front()->msgId, "24");
  EXPECT_EQ(page1.back()->msgId, "5");
  EXPECT_EQ(VQBlogObject::sharedInstance()->getBlogIds(2).size(), 5u);
  EXPECT_TRUE(VQBlogObject::sharedInstance()->getBlogIds(3).empty());

  VQBlogObject owner;
  owner.userId = QStringLiteral("30000001");
  // The argument names the other user, yet the record's own userId decides. Odd numbers up to 43
  // make 22 rows, and 45 - 22 leaves 23.
  EXPECT_TRUE(owner.deleteAllMsg(QStringLiteral("30000002")));
  EXPECT_EQ(VQSql::scalar(db(), "SELECT count(*) FROM friend_blog").toInt(), 23);
  VQBlogObject one;
  one.userId = QStringLiteral("30000002");
  one.msgId = QStringLiteral("0");
  EXPECT_TRUE(one.deleteBlog());
  EXPECT_EQ(VQSql::scalar(db(), "SELECT count(*) FROM friend_blog").toInt(), 22);
}

TEST_F(ResumeAndBlog, BlogInsertAnswersTheStatementAndTheDictionarySkipsMissingFields) {
  VQBlogObject b;
  b.msgId = QStringLiteral("m1");
  const QVariantMap d = b.toDictionary();
  EXPECT_FALSE(d.contains("userId"));
  EXPECT_EQ(d.value("msgId").toString(), "m1");
  EXPECT_FALSE(d.contains("time"));

  // The store belongs to the logged-in user, so without that id the insert must report failure.
  VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::myUserId);
  EXPECT_FALSE(b.insert());  // no database to write to
}

TEST_F(ResumeAndBlog, BlogRecordFromANotice) {
  auto m = received("10002", 603);
  m->setObjectId(QStringLiteral("blog-7"));
  VQBlogObject b;
  b.fromObject(*m);
  EXPECT_EQ(b.userId, "10002");
  EXPECT_EQ(b.msgId, "blog-7");
  EXPECT_EQ(b.time, clock.now());

  m->doReceiveNewBlog();
  auto other = received("30000001", 603);
  other->doReceiveNewBlog();  // only the blog account's notices count
  // Page 0 is the newest page, so a second stored notice would show up here as a size of 2.
  const auto stored = VQBlogObject::sharedInstance()->getBlogIds(0);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->msgId, "blog-7");
}
