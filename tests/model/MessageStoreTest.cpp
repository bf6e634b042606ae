/*
 * Checks how chat messages are stored in SQLite and read back, with one msg_ table for each
 * conversation. A test builds records with message() and hands them to insert(), which picks the
 * table and may refuse the record, give it an id or rewrite it. The result is then compared with
 * what the fetch methods return or with what plain SQL finds through rows() and tableExists(). The
 * tests share the signed-in user id in the user defaults, that user's database and a manual clock,
 * so SetUp puts the id and the clock in place first. The row counts take for granted that a test
 * starts without stored conversations.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <set>

#include "NotificationSpy.h"
#include "VQClock.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQRoomRemind.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"

namespace {

// The signed-in user. Comparing the sender with this id tells sent messages from received ones: a
// message from 1000 to 2000 and one from 2000 to 1000 both belong in the table of 2000.
const QString kMe = QStringLiteral("1000");
const QString kPeer = QStringLiteral("2000");
// With 32 characters it is longer than the 12 a person's id may have, so the length alone marks it
// as a room.
const QString kRoom = QStringLiteral("5d41402abc4b2a76b9719d911017c592");  // a room's XMPP name

class MessageStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // insert() and update() refuse to work without a user id, so this has to be set before a test
    // stores its first message.
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserNickname, QStringLiteral("Me"));
    // The code under test reads the time through VQClock, so moving clock_ in a test moves the
    // send and receive times it writes. Time stands still otherwise, and messages made one after
    // the other share a send time.
    VQClock::setCurrent(&clock_);
  }

  static SQLite::Database* db() { return VQUserDb::currentDb(); }

  // Builds a record that is not stored yet. The tests choose sender, receiver, type and content;
  // the send time is the manual clock's, so advance the clock before calling this if the order by
  // time matters.
  static VQMessagePtr message(const QString& from, const QString& to, int type = 1, const QString& content = "hi") {
    auto m = std::make_shared<VQMessageObject>();
    m->setFromUserId(from);
    m->setToUserId(to);
    m->setType(type);
    m->setContent(content);
    m->setTimeSend(VQClock::nowSeconds());
    // An own message is left without an id because insert() gives it one. A received message
    // brings its id along, and a fresh one for each call keeps two calls from being taken for the
    // same message.
    if (from != kMe) m->setMessageId(QUuid::createUuid().toString(QUuid::Id128));
    return m;
  }

  // The name is bound as a plain value and not quoted, because sqlite_master holds table names as
  // text without their quotes.
  static bool tableExists(const QString& peerId) {
    return VQSql::scalar(db(), "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?",
                         {QString("msg_") + peerId})
               .toInt() == 1;
  }

  // Counts the rows of a conversation that meet a condition. A table name can't be bound as a
  // parameter, so it goes into the text quoted. Both parts are filled in by one arg() call, which
  // doesn't look for place markers inside the inserted text, so a peer id containing %2 would stay
  // intact. The table has to exist, or the query fails.
  static int rows(const QString& peerId, const QString& where = "1") {
    return VQSql::scalar(db(), QString("SELECT count(*) FROM %1 WHERE %2").arg(VQSql::quoted("msg_" + peerId), where))
        .toInt();
  }

  VQManualClock clock_;
};

}  // namespace

TEST_F(MessageStore, EachKindOfMessageLivesInItsPeersTable) {
  struct Case {
    const char* name;
    QString from, to;
    int type;
    bool groupFlag;
    QString table;
  } cases[] = {
      {"to me: the sender's table", kPeer, kMe, 1, false, kPeer},
      {"from me: the receiver's table", kMe, kPeer, 1, false, kPeer},
      {"13-character receiver is a room", kPeer, "1234567890123", 1, false, "1234567890123"},
      {"12-character receiver is a person", kMe, "123456789012", 1, false, "123456789012"},
      {"group flag makes the receiver the room", kPeer, "3000", 1, true, "3000"},
      {"friend protocol sent", kMe, kPeer, 500, false, "10001"},
      {"friend protocol received", kPeer, kMe, 508, false, "10001"},
  };
  for (const Case& c : cases) {
    auto m = message(c.from, c.to, c.type);
    // The 13-character receiver gets a false flag here and must still be treated as a room, while
    // 3000 is a room through the flag alone.
    m->setIsGroup(c.groupFlag);
    EXPECT_EQ(m->getTableName(), c.table) << c.name;
    EXPECT_TRUE(m->insert()) << c.name;
    // Several cases share a table, so the row is looked up by its id. The id is read after
    // insert(), as an own message has none before that.
    EXPECT_EQ(rows(c.table, QString("messageId='%1'").arg(m->messageId())), 1) << c.name;
  }
}

TEST_F(MessageStore, HostilePeerIdsNameTheirOwnQuotedTableAndChangeNothingElse) {
  // This table stands for unrelated data. Its one row must still be there at the end, which shows
  // that the DROP TABLE inside the first id was taken as part of a name and did not run.
  ASSERT_TRUE(VQSql::exec(db(), "CREATE TABLE friend(userId)"));
  ASSERT_TRUE(VQSql::exec(db(), "INSERT INTO friend VALUES('2000')"));
  // The ids hold double quotes, spaces, an apostrophe and brackets, which would end or split a
  // badly quoted name. The last one, msg_2000, must lead to a table named msg_msg_2000 and not to
  // the table of peer 2000.
  const QString ids[] = {R"(x"; DROP TABLE friend;--)", "a b", "it's", R"(""")", "x] [y", "msg_2000"};
  for (const QString& id : ids) {
    auto m = message(id, kMe, 1, id);
    ASSERT_TRUE(m->insert()) << id.toStdString();
    ASSERT_TRUE(tableExists(id)) << id.toStdString();
    // Indexes that SQLite makes by itself for a UNIQUE or PRIMARY KEY constraint have no SQL text,
    // so the condition leaves the two that were created by a statement. Their creation has to cope
    // with the odd table name as well.
    EXPECT_EQ(VQSql::scalar(db(), "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL",
                            {QString("msg_") + id})
                  .toInt(),
              2)
        << id.toStdString();
    const VQMessageList page = VQMessageObject::sharedInstance()->fetchMessageListWithUser(id, 0);
    ASSERT_EQ(page.size(), 1u) << id.toStdString();
    EXPECT_EQ(page[0]->fromUserId(), id);
    EXPECT_EQ(page[0]->content(), id);
    // Updating and deleting build their own statements with the table name, so both are run on the
    // loaded record. They return true here because the row is found.
    EXPECT_TRUE(page[0]->updateIsSend(VQSendState::kFailed));
    EXPECT_TRUE(page[0]->deleteMessage());
  }
  EXPECT_EQ(VQSql::scalar(db(), "SELECT count(*) FROM friend").toInt(), 1);
}

TEST_F(MessageStore, HistoryPagesAreNewestTwentyOldestFirstWithoutReadNotices) {
  for (int i = 0; i < 45; ++i) {
    // Each message gets its own second, so the order by send time is certain. A read notice shares
    // the second of the message stored just before it.
    clock_.advance(1);
    auto m = message(i % 2 ? kPeer : kMe, i % 2 ? kMe : kPeer, 1, QString::number(i));
    ASSERT_TRUE(m->insert());
    if (i % 10 == 0) {  // read notices in between never show in a page
      auto notice = message(kPeer, kMe, VQMessageType::kRead, m->messageId());
      ASSERT_TRUE(notice->insert());
    }
  }
  const auto handle = VQMessageObject::sharedInstance();
  const auto contents = [&](int page) {
    QStringList out;
    for (const auto& m : handle->fetchMessageListWithUser(kPeer, page)) out << m->content();
    return out;
  };
  // Page 0 holds the newest twenty, 25 to 44, listed from old to new. Page 1 would hold 5 to 24,
  // which leaves 0 to 4 for page 2 and nothing for page 3. If the five read notices took up
  // places, these borders would shift.
  QStringList newest;
  for (int i = 25; i < 45; ++i) newest << QString::number(i);
  EXPECT_EQ(contents(0), newest);
  EXPECT_EQ(contents(2), QStringList({"0", "1", "2", "3", "4"}));
  EXPECT_TRUE(handle->fetchMessageListWithUser(kPeer, 3).empty());
  // The table holds 50 rows, 45 messages and the notices for messages 0, 10, 20, 30 and 40. The
  // unpaged list leaves the notices out too.
  EXPECT_EQ(handle->fetchAllMessageListWithUser(kPeer).size(), 45u);
}

TEST_F(MessageStore, SameSendTimeIsOrderedByRowNumber) {
  // The clock is not moved, so the three rows have the same send time and only messageNo can put
  // them in order. Without that second sort key their order within a page would be left to SQLite.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(message(kPeer, kMe, 1, QString::number(i))->insert());
  const auto page = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 0);
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0]->content(), "0");
  EXPECT_EQ(page[2]->content(), "2");
  EXPECT_LT(*page[0]->messageNo(), *page[2]->messageNo());
}

TEST_F(MessageStore, ARedeliveredMessageIsStoredOnce) {
  auto m = message(kPeer, kMe);
  EXPECT_TRUE(m->insert());
  // The copy carries the same message id, which is what marks it as a repeat. The false result
  // tells the caller that nothing new was stored.
  EXPECT_FALSE(m->copy()->insert());
  EXPECT_EQ(rows(kPeer), 1);
}

TEST_F(MessageStore, MessagesWithoutIdAreNeverDuplicatesOfEachOther) {
  for (int i = 0; i < 3; ++i) {
    auto m = message(kPeer, kMe);
    // The sender has to be someone else here, because an own message would be given an id by
    // insert(). A null id is stored as NULL and says nothing about identity, so the three rows
    // stay side by side although sender, content and time are equal.
    m->setMessageId(QString());
    EXPECT_TRUE(m->insert()) << i;
  }
  EXPECT_EQ(rows(kPeer, "messageId IS NULL"), 3);
}

TEST_F(MessageStore, AGroupReadNoticeIsStoredOncePerReader) {
  const auto notice = [&](const QString& reader) {
    // Each call makes a notice with a new message id, so the check by id alone would let the
    // second notice of 2001 through. In a room the reader counts as well, together with the
    // content, which is the same text in these calls.
    auto n = message(reader, kRoom, VQMessageType::kRead, "read-me");
    return n->insert(kRoom);
  };
  EXPECT_TRUE(notice("2001"));
  EXPECT_FALSE(notice("2001"));  // same reader, new stanza id
  EXPECT_TRUE(notice("2002"));
  EXPECT_EQ(rows(kRoom, "type=26"), 2);

  // One-to-one, the rule does not apply: only the id counts.
  EXPECT_TRUE(message(kPeer, kMe, VQMessageType::kRead, "read-me")->insert());
  EXPECT_TRUE(message(kPeer, kMe, VQMessageType::kRead, "read-me")->insert());
}

TEST_F(MessageStore, InvisibleTypesAreNeverStoredButReadNoticesAre) {
  // These types are refused before the conversation's table is made, so the check for the missing
  // table has to stand before the loop below, which stores messages for the same peer.
  for (int type : {0, 100, 101, 102, 110, 111, 112, 105, 109, 116, 119, 121, 201, 202, 401, 402, 403, 603, 700}) {
    EXPECT_FALSE(message(kPeer, kMe, type)->insert()) << type;
  }
  EXPECT_FALSE(tableExists(kPeer));
  // Being stored and being visible are not the same thing: type 26 and friend protocol types are
  // stored although isVisible() is false for them. The row of type 509 goes to table 10001 and not
  // to the peer's.
  for (int type : {26, 103, 104, 113, 114, 115, 120, 99, 83, 509})
    EXPECT_TRUE(message(kPeer, kMe, type)->insert()) << type;
}

TEST_F(MessageStore, AnOwnMessageGetsANewIdAndMyNicknameWhenStored) {
  auto m = message(kMe, kPeer);
  m->setFromUserName("stale");
  ASSERT_TRUE(m->insert());
  // The new id has the same form as the ones message() makes with QUuid::Id128, 32 lower-case hex
  // digits without dashes or braces.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(m->messageId()).hasMatch()) << m->messageId().toStdString();
  EXPECT_EQ(m->fromUserName(), "Me");

  // When the room is passed to insert(), the sender name set on the record is kept, since a
  // member's name in a room can differ from the account's nickname. The id is filled in just as
  // for a one-to-one message.
  auto g = message(kMe, kRoom);
  g->setFromUserName("room nick");
  ASSERT_TRUE(g->insert(kRoom));
  EXPECT_EQ(g->fromUserName(), "room nick");
  EXPECT_FALSE(g->messageId().isEmpty());
}

TEST_F(MessageStore, AbsentFieldsAreStoredAsNullAndEmptyOnesAsEmpty) {
  auto absent = message(kPeer, kMe);
  // Qt tells a null QString from an empty one, and the table must keep them apart as NULL and ''.
  // For numbers and flags an empty optional takes the part of the null string, so a file size of 0
  // differs from no file size.
  absent->setContent(QString());
  absent->setFileName(QString());
  absent->setIsRead(std::nullopt);
  absent->setTimeSend(std::nullopt);
  ASSERT_TRUE(absent->insert());
  auto empty = message(kPeer, kMe);
  empty->setContent("");
  empty->setFileName("");
  empty->setFileSize(0);
  ASSERT_TRUE(empty->insert());

  EXPECT_EQ(rows(kPeer, "content IS NULL AND fileName IS NULL AND isRead IS NULL AND timeSend IS NULL AND "
                        "fileSize IS NULL AND fileData IS NULL AND fromId IS NULL AND toId IS NULL"),
            1);
  EXPECT_EQ(rows(kPeer, "content='' AND fileName='' AND fileSize=0"), 1);

  const auto all = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer);
  ASSERT_EQ(all.size(), 2u);
  // The first record has no send time, so its place in the list depends on how NULL sorts. Picking
  // the records by id keeps the checks below free of that.
  const auto& a = all[0]->messageId() == absent->messageId() ? all[0] : all[1];
  const auto& e = all[0]->messageId() == absent->messageId() ? all[1] : all[0];
  EXPECT_TRUE(a->content().isNull());
  EXPECT_FALSE(a->isRead().has_value());
  EXPECT_FALSE(a->fileSize().has_value());
  EXPECT_FALSE(e->content().isNull());
  EXPECT_TRUE(e->content().isEmpty());
  EXPECT_EQ(e->fileSize(), 0);
}

TEST_F(MessageStore, EveryKindOfMessageReloadsFieldByField) {
  int n = 0;
  for (int type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 26, 28, 80, 81, 82, 103, 104, 113, 114, 115, 120, 500}) {
    // Even types go to the room and odd ones to the peer, for example 8 to the room and 103 to the
    // peer. Type 500 is kept out of the room because friend protocol has its own table.
    const bool group = type % 2 == 0 && type < 500;
    auto m = message(kPeer, group ? kRoom : kMe, type, QString("content %1").arg(type));
    m->setFromUserName(QString("peer %1").arg(type));
    m->setToUserName("me");
    m->setFileName(QString("/files/%1.bin").arg(type));
    // Object ids look like numbers but have to stay text. Stored as a number, 007 would come back
    // as 7 and the 30-digit id would lose digits.
    m->setObjectId(type == 8 ? "007" : "123456789012345678901234567890");
    m->setFileSize(1000 + type);
    m->setTimeLen(type);
    // The coordinates and the fractions of the times below are sums of powers of two, such as .25
    // and .125. They have an exact binary form, so EXPECT_EQ can compare the reloaded values
    // without a tolerance.
    m->setLocation_x(31.25);
    m->setLocation_y(121.5);
    m->setIsReadDel(type % 3 == 0);
    m->setTimeSend(1700000000.125 + type);
    m->setTimeReceive(1700000100.5 + type);
    m->setReadTime(1700000200.75 + type);
    // The remainders spread both values of each state over the types. Type 4 is stored as failed
    // and type 5 as delivered, and readPersons covers 0 to 6, so a zero has to survive the trip as
    // well.
    m->setIsSend(type % 4 == 0 ? VQSendState::kFailed : VQSendState::kDelivered);
    m->setIsRead(type % 2 == 1);
    m->setIsReceive(type % 5 == 0 ? VQReceiveState::kFailed : VQReceiveState::kReceived);
    m->setIsUpload(type % 3 != 0);
    m->setReadPersons(type % 7);
    const auto before = m->copy();  // insert may rewrite call contents
    ASSERT_TRUE(m->insert(group ? kRoom : QString())) << type;
    ++n;

    // Read straight from the row: history pages leave out read notices and friend protocol.
    const auto stored = VQSql::query(db(), QString("SELECT * FROM %1 WHERE messageId=?").arg(VQSql::quoted("msg_" + m->getTableName())),
                                     {m->messageId()});
    ASSERT_TRUE(stored && stored->size() == 1) << type;
    auto back = std::make_shared<VQMessageObject>();
    // The object starts blank and is filled from the row alone, so a column that is not written or
    // not read shows up as a difference below.
    back->fromRs(stored->front());
    ASSERT_TRUE(back) << type;
    EXPECT_EQ(back->type(), m->type()) << type;
    EXPECT_EQ(back->fromUserId(), m->fromUserId()) << type;
    EXPECT_EQ(back->fromUserName(), m->fromUserName()) << type;
    EXPECT_EQ(back->toUserId(), m->toUserId()) << type;
    EXPECT_EQ(back->toUserName(), m->toUserName()) << type;
    EXPECT_EQ(back->content(), m->content()) << type;
    EXPECT_EQ(back->fileName(), m->fileName()) << type;
    EXPECT_EQ(back->objectId(), m->objectId()) << type;
    EXPECT_EQ(back->fileSize(), m->fileSize()) << type;
    EXPECT_EQ(back->timeLen(), m->timeLen()) << type;
    EXPECT_EQ(back->location_x(), m->location_x()) << type;
    EXPECT_EQ(back->location_y(), m->location_y()) << type;
    EXPECT_EQ(back->isReadDel(), m->isReadDel()) << type;
    EXPECT_EQ(back->timeSend(), m->timeSend()) << type;
    EXPECT_EQ(back->timeReceive(), m->timeReceive()) << type;
    EXPECT_EQ(back->readTime(), m->readTime()) << type;
    EXPECT_EQ(back->isSend(), m->isSend()) << type;
    EXPECT_EQ(back->isRead(), m->isRead()) << type;
    EXPECT_EQ(back->isReceive(), m->isReceive()) << type;
    EXPECT_EQ(back->isUpload(), m->isUpload()) << type;
    EXPECT_EQ(back->readPersons(), m->readPersons()) << type;
    // No group flag was set on the reloaded object, so the answer has to follow from what the row
    // holds.
    EXPECT_EQ(back->getIsGroup(), group) << type;
    EXPECT_TRUE(back->messageNo().has_value()) << type;
    // Comparing with m alone would not notice that insert() changed m itself, so the copy made
    // earlier shows that types below 100 keep their content. Call types from 103 on may get a text
    // in its place.
    if (type < 100) {
      EXPECT_EQ(back->content(), before->content()) << type;
    }
  }
  // Guards against a loop that ends early or a list that lost entries. Adding a type to the list
  // means raising this number.
  EXPECT_EQ(n, 23);
}

TEST_F(MessageStore, AStoredZeroDownloadStateLoadsAsFailed) {
  auto m = message(kPeer, kMe);
  // A stored 0 and a stored NULL both load as kFailed, so code that reads a record back does not
  // meet a download state of 0.
  m->setIsReceive(0);
  ASSERT_TRUE(m->insert());
  auto none = message(kPeer, kMe);
  none->setIsReceive(std::nullopt);
  ASSERT_TRUE(none->insert());
  for (const auto& back : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer))
    EXPECT_EQ(back->isReceive(), VQReceiveState::kFailed);
}

TEST_F(MessageStore, QueriesUpdatesAndDeletesOnANewConversationFindNothingAndCreateNoTable) {
  const auto handle = VQMessageObject::sharedInstance();
  auto m = message(kPeer, kMe);
  EXPECT_TRUE(handle->fetchMessageListWithUser(kPeer, 0).empty());
  EXPECT_TRUE(handle->fetchAllMessageListWithUser(kPeer).empty());
  EXPECT_TRUE(handle->fetchImageMessageListWithUser(kPeer).empty());
  // The updates and deletes return false because there is no row to change. They must not make the
  // table on the way, which the last check confirms; creating it belongs to a successful insert().
  EXPECT_FALSE(m->updateIsSend(1));
  EXPECT_FALSE(m->updateIsReceive(1));
  EXPECT_FALSE(m->updateIsUpload(true));
  EXPECT_FALSE(m->update());
  EXPECT_FALSE(m->deleteMessage());
  EXPECT_FALSE(m->deleteAll());
  EXPECT_EQ(handle->getLineNumWithUserId(kPeer), 0);
  EXPECT_FALSE(tableExists(kPeer));
}

TEST_F(MessageStore, NothingIsReadOrWrittenWithoutASignedInUser) {
  // This row is stored while the user id is set. The empty page and the line count of 0 further
  // down therefore come from the changed id and not from an empty conversation.
  ASSERT_TRUE(message(kPeer, kMe)->insert());
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "");
  auto m = message(kPeer, kMe);
  EXPECT_FALSE(m->insert());
  EXPECT_FALSE(m->update());
  EXPECT_TRUE(VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 0).empty());
  EXPECT_EQ(VQMessageObject::sharedInstance()->getLineNumWithUserId(kPeer), 0);
}

TEST_F(MessageStore, UpdatesWriteTheirFieldsForTheRowWithTheRecordsId) {
  auto mine = message(kMe, kPeer, VQMessageType::kImage, "/local/a.png");
  mine->setIsSend(VQSendState::kSending);
  mine->setIsUpload(false);
  ASSERT_TRUE(mine->insert());
  // Marking the message as delivered also stamps its receive time with the clock's current value,
  // so the clock is set to a time that can be recognised in the row.
  clock_.set(1700000500.5);
  ASSERT_TRUE(mine->updateIsSend(VQSendState::kDelivered));
  EXPECT_EQ(mine->timeReceive(), 1700000500.5);
  // The narrow updates write more than the state in their name. The new address and the file name
  // are set on the record first and then reach the row with updateIsUpload() and
  // updateIsReceive(), without a call to update().
  mine->setContent("https://files.example/a.png");
  ASSERT_TRUE(mine->updateIsUpload(true));
  mine->setFileName("/downloads/a.png");
  ASSERT_TRUE(mine->updateIsReceive(VQReceiveState::kFailed));

  auto back = VQMessageObject::sharedInstance()->fetchImageMessageListWithUser(kPeer);
  ASSERT_EQ(back.size(), 1u);
  // The plain numbers pin down what is kept on disk: 1 for delivered and -2 for a failed download.
  // Renumbering the constants would make existing rows mean something else, and these checks would
  // show it.
  EXPECT_EQ(back[0]->isSend(), 1);
  EXPECT_EQ(back[0]->timeReceive(), 1700000500.5);
  EXPECT_EQ(back[0]->isUpload(), true);
  EXPECT_EQ(back[0]->content(), "https://files.example/a.png");
  EXPECT_EQ(back[0]->isReceive(), -2);
  EXPECT_EQ(back[0]->fileName(), "/downloads/a.png");

  auto noState = message(kMe, kPeer);
  noState->setIsSend(std::nullopt);
  EXPECT_FALSE(noState->updateIsUpload(true));
  EXPECT_EQ(noState->isUpload(), true);  // unchanged

  // update() rewrites the row that has the record's id, even from an object other than the one
  // that stored it. The list still holds one message afterwards, so the image was turned into the
  // tip and not joined by it.
  back[0]->setType(VQMessageType::kRemind);
  back[0]->setContent("withdrawn");
  ASSERT_TRUE(back[0]->update());
  const auto reloaded = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer);
  ASSERT_EQ(reloaded.size(), 1u);
  EXPECT_EQ(reloaded[0]->type(), 10);
  EXPECT_EQ(reloaded[0]->content(), "withdrawn");
}

TEST_F(MessageStore, DeletesRemoveTheRowTheConversationOrTheMembersRows) {
  auto a = message(kPeer, kMe);
  auto b = message(kMe, kPeer);
  ASSERT_TRUE(a->insert() && b->insert());
  ASSERT_TRUE(a->deleteMessage());
  EXPECT_EQ(rows(kPeer), 1);
  // deleteAll() uses the record just to find the conversation and clears all its rows. The emptied
  // table stays.
  ASSERT_TRUE(b->deleteAll());
  EXPECT_EQ(rows(kPeer), 0);
  EXPECT_TRUE(tableExists(kPeer));

  for (const char* from : {"2001", "2002", "2001"}) ASSERT_TRUE(message(from, kRoom)->insert(kRoom));
  // The record a belongs to another conversation and was sent by 2000, which shows that the two
  // arguments decide what is deleted. Of the three room rows the two from 2001 go and the one from
  // 2002 stays.
  ASSERT_TRUE(a->deleteWithFromUser("2001", kRoom));
  EXPECT_EQ(rows(kRoom), 1);
}

// Row numbers are never used twice in a conversation: not after its newest rows were deleted, one
// by one, by sender or all, and not after a restart; in tables made before (with AUTOINCREMENT,
// kept as they are) and in new ones (without it, so that an insert walks no list of counters).
TEST_F(MessageStore, RowNumbersAreNeverUsedAgainAcrossDeletesAndRestarts) {
  const struct {
    const char* what;
    QString peer;
    bool madeBefore;
  } cases[] = {{"a table made before", "2101", true}, {"a new table", "2102", false}};
  for (const auto& c : cases) {
    const QString table = VQSql::quoted("msg_" + c.peer);
    // The older kind of table has to be in place before the first insert for this peer, because
    // insert() would otherwise create a table of the new kind.
    if (c.madeBefore) {
      ASSERT_TRUE(VQSql::exec(db(), QString("CREATE TABLE %1 (messageNo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                                            "UNIQUE, fromUserId VARCHAR, toUserId VARCHAR, content VARCHAR, timeSend "
                                            "DATETIME, timeReceive DATETIME, type INTEGER, messageId VARCHAR, fileData "
                                            "VARCHAR, fileName VARCHAR, fileSize INTEGER, location_x INTEGER, "
                                            "location_y INTEGER, timeLen INTEGER, isRead INTEGER, isSend INTEGER, "
                                            "objectId TEXT, isReceive INTEGER, isUpload INTEGER, fromUserName VARCHAR, "
                                            "toUserName VARCHAR, isReadDel INTEGER, fromId VARCHAR, toId VARCHAR, "
                                            "readPersons INTEGER, readTime DATETIME)")
                                        .arg(table)));
    }
    // Holds the numbers seen so far in this conversation, including those of deleted rows. A new
    // number must be above highest and must not be in the set.
    std::set<qint64> used;
    qint64 highest = 0;
    // Stores n messages and checks that each took a number above every one used before.
    auto store = [&](int n, const char* after) {
      for (int i = 0; i < n; ++i) {
        auto m = message(c.peer, kMe);
        ASSERT_TRUE(m->insert()) << c.what << ", " << after;
        const qint64 number =
            VQSql::scalar(db(), QString("SELECT messageNo FROM %1 WHERE messageId=?").arg(table), {m->messageId()})
                .toLongLong();
        EXPECT_GT(number, highest) << c.what << ", " << after;
        EXPECT_TRUE(used.insert(number).second) << c.what << ", " << after;
        highest = std::max(highest, number);
      }
    };
    // Nothing remembered by the open database survives this, so the next number has to follow from
    // what is on disk. db() asks for the current database on each call, so the test holds no
    // pointer across the close.
    auto restart = [] { VQUserDb::sharedInstance().close(); };
    store(5, "first rows");
    auto newest = message(c.peer, kMe);
    ASSERT_TRUE(newest->insert());
    // The newest row has the highest number, so max() finds it. It is recorded before the row is
    // deleted: if this was number 6, the next row must get 7, whereas SQLite without AUTOINCREMENT
    // would take the highest remaining number plus one and give 6 again.
    used.insert(highest = VQSql::scalar(db(), QString("SELECT max(messageNo) FROM %1").arg(table)).toLongLong());
    ASSERT_TRUE(newest->deleteMessage());
    store(1, "the newest row deleted");
    ASSERT_TRUE(newest->deleteMessage());  // gone already: deletes nothing
    restart();
    store(2, "a restart");
    // All rows in this table are from the peer, so this empties it too, by sender. No row is left
    // from which the highest number could be read.
    ASSERT_TRUE(VQMessageObject::sharedInstance()->deleteWithFromUser(c.peer, c.peer));
    store(1, "the sender's rows deleted");
    ASSERT_TRUE(message(c.peer, kMe)->deleteAll());
    restart();
    store(2, "every row deleted and a restart");
    // A row written past the store (a tool, an older client) takes the next number first.
    ASSERT_TRUE(VQSql::exec(db(), QString("INSERT INTO %1 (messageNo, fromUserId, toUserId, type, timeSend) "
                                          "VALUES (?, ?, ?, 1, 0)")
                                      .arg(table),
                            {highest + 1, c.peer, kMe}));
    used.insert(++highest);
    store(1, "a row written past the store");
    // Four rows are left since deleteAll(): two after the restart, the one written directly and
    // the last one.
    EXPECT_EQ(rows(c.peer), 4) << c.what;

    // sqlite_master keeps the text of the CREATE statement, so it tells whether the older table
    // was left as it was or replaced by one of the new kind.
    const bool autoincrement =
        VQSql::scalar(db(), "SELECT count(*) FROM sqlite_master WHERE name=? AND sql LIKE '%AUTOINCREMENT%'",
                      {QString("msg_") + c.peer})
            .toInt() == 1;
    EXPECT_EQ(autoincrement, c.madeBefore) << c.what;
  }
}

TEST_F(MessageStore, ImagesAreListedOldestFirst) {
  for (int i = 0; i < 3; ++i) {
    // The send times run backwards: image 0 is stored first but has the latest time, and image 2
    // the earliest. The expected order 2, 1, 0 therefore comes from the send time and not from the
    // row number. The text messages in between have to be left out.
    clock_.advance(-10);  // stored newest first
    ASSERT_TRUE(message(kPeer, kMe, VQMessageType::kImage, QString::number(i))->insert());
    ASSERT_TRUE(message(kPeer, kMe, VQMessageType::kText)->insert());
  }
  QStringList order;
  for (const auto& m : VQMessageObject::sharedInstance()->fetchImageMessageListWithUser(kPeer)) order << m->content();
  EXPECT_EQ(order, QStringList({"2", "1", "0"}));
}

TEST_F(MessageStore, AMemberRenameRewritesTheSenderNameOfHisRoomRows) {
  for (const char* from : {"2001", "2002", "2001"}) {
    auto m = message(from, kRoom);
    m->setFromUserName("old");
    ASSERT_TRUE(m->insert(kRoom));
  }
  // The rename message is not stored itself. updateFromUserName() takes the member from its
  // sender, the new name from its content and the room from its object id, and changes the two
  // rows of 2001 while 2002 keeps the old name.
  auto rename = message("2001", kMe, 1, "new name");
  rename->setObjectId(kRoom);
  ASSERT_TRUE(rename->updateFromUserName());
  EXPECT_EQ(rows(kRoom, "fromUserName='new name' AND fromUserId='2001'"), 2);
  EXPECT_EQ(rows(kRoom, "fromUserName='old'"), 1);
}

TEST_F(MessageStore, CopiesShareTheBodyAndTheSecondFormLeavesSessionFieldsAlone) {
  // The receiver has 13 characters, so the group flag is set without a call to setIsGroup(), and
  // both ways of copying have to carry it over.
  auto m = message(kPeer, "1234567890123");
  m->setIsEncrypt(true);
  m->setSendCount(5);
  m->setShowRead(true);
  m->setIsDelay(true);
  auto c = m->copy();
  EXPECT_EQ(c->dictionary(), m->dictionary());
  EXPECT_EQ(c->sendCount(), 5);
  EXPECT_TRUE(c->groupFlag());
  EXPECT_TRUE(c->isDelay());
  EXPECT_EQ(c->isEncrypt(), true);

  // This form fills an object that exists already. It takes over the message's own fields but
  // leaves the send count, delay, read display and encryption state of the target as they were,
  // and the target keeps a dictionary of its own.
  VQMessageObject filled;
  filled.copy(*m);
  EXPECT_EQ(filled.messageId(), m->messageId());
  EXPECT_EQ(filled.content(), m->content());
  EXPECT_TRUE(filled.groupFlag());
  EXPECT_EQ(filled.sendCount(), 0);
  EXPECT_FALSE(filled.showRead());
  EXPECT_FALSE(filled.isDelay());
  EXPECT_FALSE(filled.isEncrypt().has_value());
  EXPECT_NE(filled.dictionary(), m->dictionary());
}

// The object id can list several members, and an entry has to match as a whole. A plain search for
// 1000 would also hit 10005, 31000 and x1000. The room's own id counts as a mention of me too.
TEST_F(MessageStore, MentionsCompareWholeIds) {
  struct Case {
    QString objectId;
    bool atMe;
  } cases[] = {{kRoom, true},          {"1000", true},     {"2000,1000", true}, {"10005", false},
               {"2000 31000", false}, {"", false},        {"x1000", false}};
  for (const Case& c : cases) {
    auto m = message(kPeer, kRoom);
    m->setObjectId(c.objectId);
    EXPECT_EQ(m->isAtMe(), c.atMe) << c.objectId.toStdString();
  }
  // A one-to-one message is not a mention, even when its object id is exactly mine.
  auto direct = message(kPeer, kMe);
  direct->setObjectId("1000");
  EXPECT_FALSE(direct->isAtMe());
}

TEST_F(MessageStore, TypePredicates) {
  const auto with = [](int type) {
    VQMessageObject m;
    m.setType(type);
    return m;
  };
  for (int t : {1, 10, 26, 99, 103, 104, 113, 114, 115, 120})
    EXPECT_EQ(with(t).isVisible(), t != 26) << t;
  for (int t : {0, 100, 102, 105, 110, 112, 116, 121, 201, 202, 401, 500, 901})
    EXPECT_FALSE(with(t).isVisible()) << t;
  // These types are single values and not a range: 15 and 18 lie between accepted ones and are
  // refused.
  for (int t : {11, 14, 16, 17, 19, 21, 31}) EXPECT_TRUE(with(t).isPinbaMsg()) << t;
  for (int t : {10, 15, 18, 22, 30}) EXPECT_FALSE(with(t).isPinbaMsg()) << t;
  // The borders are tested from both sides: friend protocol runs from 500 to 599, with 600
  // outside, and room control ends at 999 and does not include 899.
  EXPECT_TRUE(with(500).isAddFriendMsg() && with(599).isAddFriendMsg() && !with(600).isAddFriendMsg());
  EXPECT_TRUE(with(900).isRoomControlMsg() && with(999).isRoomControlMsg() && !with(899).isRoomControlMsg());
  EXPECT_TRUE(with(120).isAudioMeetingMsg() && with(125).isAudioMeetingMsg() && !with(115).isAudioMeetingMsg());
}

TEST_F(MessageStore, RoomControlBecomesATipOfTheRoomAfterTheEventIsPosted) {
  NotificationSpy spy({VQNote::xmppRoomNotifaction});
  // Starts at -1 so that an event that is not posted differs from one posted while the room has no
  // rows. The observer has to run inside insert() to see the state before the tip is stored.
  int storedWhenPosted = -1;
  QObject observer;
  VQNotificationCenter::defaultCenter().addObserver(&observer, VQNote::xmppRoomNotifaction,
                                                    [&](const VQNotification&) {
                                                      // Counting rows in a table that does not exist would
                                                      // fail, and the first tip is what creates the room's
                                                      // table.
                                                      storedWhenPosted = tableExists(kRoom) ? rows(kRoom) : 0;
                                                    });
  auto m = message("2001", kMe, 908, "raw");
  m->setObjectId(kRoom);
  m->setFileName("room-42");
  ASSERT_TRUE(m->insert());

  ASSERT_EQ(spy.count(), 1);
  // The event carries the type and content as they arrived. insert() afterwards turns the message
  // itself into a tip of type 10 addressed to the room, so an observer could not get these values
  // from the stored row.
  const auto remind = spy.objects<std::shared_ptr<VQRoomRemind>>(VQNote::xmppRoomNotifaction).front();
  ASSERT_TRUE(remind);
  EXPECT_EQ(remind->type(), 908);
  EXPECT_EQ(remind->content(), "raw");
  EXPECT_EQ(remind->objectId(), kRoom);
  EXPECT_EQ(remind->roomId(), "room-42");
  EXPECT_EQ(remind->toUserId(), kMe);
  EXPECT_EQ(storedWhenPosted, 0);

  EXPECT_EQ(m->type(), VQMessageType::kRemind);
  EXPECT_EQ(m->toUserId(), kRoom);
  // Type 908 has no tip text of its own. The content is stored as an empty text and not as NULL,
  // and the raw content is gone.
  EXPECT_EQ(rows(kRoom, "type=10 AND content='' AND fromUserId='2001'"), 1);
}

TEST_F(MessageStore, OwnRoomControlIsNotStored) {
  NotificationSpy spy({VQNote::xmppRoomNotifaction});
  auto m = message(kMe, kRoom, 902, "new name");
  m->setObjectId(kRoom);
  // A room control message from myself is turned down before anything happens: no event, no row
  // and no table for the room.
  EXPECT_FALSE(m->insert());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_FALSE(tableExists(kRoom));
}

TEST_F(MessageStore, ATakenRedPacketBecomesANoticeOfItsRoom) {
  auto m = message(kPeer, kMe, VQMessageType::kRedPacketTaken, "packet-1");
  m->setFromUserName("Ann");
  // The message is addressed to me, and the object id is what moves the notice to the room and
  // sets the group flag. Without one, as in the next case, the notice stays in the sender's table.
  m->setObjectId(kRoom);
  ASSERT_TRUE(m->insert());
  EXPECT_EQ(m->type(), VQMessageType::kRemind);
  EXPECT_TRUE(m->content().startsWith("Ann"));
  EXPECT_TRUE(m->groupFlag());
  EXPECT_EQ(rows(kRoom, "type=10"), 1);

  auto direct = message(kPeer, kMe, VQMessageType::kRedPacketTaken);
  ASSERT_TRUE(direct->insert());
  EXPECT_EQ(rows(kPeer, "type=10"), 1);

  auto mine = message(kMe, kPeer, VQMessageType::kRedPacketTaken);
  ASSERT_TRUE(mine->insert());
  EXPECT_EQ(rows(kPeer, "type=83"), 1);
}

TEST_F(MessageStore, HistoryImportStoresVisibleItemsAsRead) {
  // The quotes arrive as HTML entities, so body and stanza have to be unescaped before they can be
  // read as JSON and XML. This body names no sender, which has to come from the part before the @
  // in the stanza's from address.
  const QString body1 = R"({&quot;type&quot;:1,&quot;content&quot;:&quot;hello&quot;,&quot;timeSend&quot;:1700000000})";
  const QString stanza1 =
      R"(<message xmlns=&quot;jabber:client&quot; from=&quot;2000@vq.example/pc&quot; to=&quot;1000@vq.example&quot; type=&quot;chat&quot;><body>x</body></message>)";
  const QString typing = R"({&quot;type&quot;:201,&quot;timeSend&quot;:1700000001})";
  // Three items leave one row: the second has type 201, which is not stored, and the third repeats
  // the id h1.
  VQMessageObject::getHistory({QVariantMap{{"body", body1}, {"message", stanza1}, {"messageId", "h1"}},
                               QVariantMap{{"body", typing}, {"message", stanza1}, {"messageId", "h2"}},
                               QVariantMap{{"body", body1}, {"message", stanza1}, {"messageId", "h1"}}},
                              kPeer);
  const auto all = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->messageId(), "h1");
  EXPECT_EQ(all[0]->fromUserId(), "2000");
  EXPECT_EQ(all[0]->toUserId(), kPeer);  // the import names the peer as the receiver
  EXPECT_EQ(all[0]->isRead(), true);
  EXPECT_EQ(all[0]->content(), "hello");

  // This item has no stanza and no separate id, so both id and sender are taken from the body. The
  // sender is a JSON number there and has to become the text 2001.
  const QString groupBody =
      R"({&quot;type&quot;:1,&quot;content&quot;:&quot;to all&quot;,&quot;messageId&quot;:&quot;g1&quot;,&quot;fromUserId&quot;:2001})";
  VQMessageObject::getHistory({QVariantMap{{"body", groupBody}}}, kRoom);
  const auto room = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kRoom);
  ASSERT_EQ(room.size(), 1u);
  EXPECT_EQ(room[0]->messageId(), "g1");
  EXPECT_EQ(room[0]->fromUserId(), "2001");
  EXPECT_TRUE(room[0]->getIsGroup());
}

TEST_F(MessageStore, SearchedTextsOwnWildcardsMatchOnlyThemselves) {
  const auto handle = VQMessageObject::sharedInstance();
  for (const char* text : {"50% off", "500 off", "a_b", "axb", "back\\slash"}) {
    clock_.advance(1);
    ASSERT_TRUE(message(kPeer, kMe, 1, text)->insert());
  }
  struct Search {
    const char* text;
    QStringList found;
  } searches[] = {{"0%", {"50% off"}}, {"a_b", {"a_b"}}, {"%", {"50% off"}}, {"k\\s", {"back\\slash"}}};
  // In a LIKE pattern the percent sign and the underscore are wildcards, so taken as they are, 0%
  // would also find 500 off and a_b would also find axb. The backslash case matters because an
  // escape character has to be escaped itself.
  for (const Search& q : searches) {
    QStringList contents;
    for (const auto& m : handle->fetchSearchMessageWithUserId(kPeer, q.text)) contents << m->content();
    EXPECT_EQ(contents, q.found) << q.text;
  }
}

TEST_F(MessageStore, OfferedQueries) {
  for (const char* text : {"apple pie", "banana", "pineapple"}) {
    clock_.advance(1);
    ASSERT_TRUE(message(kPeer, kMe, 1, text)->insert());
  }
  const auto handle = VQMessageObject::sharedInstance();
  const auto found = handle->fetchSearchMessageWithUserId(kPeer, "apple");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->content(), "pineapple");  // newest first
  // The search text must reach SQLite as a value. Read as part of the statement, it would match
  // every row.
  EXPECT_TRUE(handle->fetchSearchMessageWithUserId(kPeer, "' OR 1=1 --").empty());

  auto probe = message(kPeer, kMe);
  // The rows were sent at seconds 1, 2 and 3 after the start, and the probe, which is not stored,
  // gets second 2. The count of 2 needs the row with the same time to be included.
  probe->setTimeSend(clock_.now() - 1);
  EXPECT_EQ(probe->getLineNumWithUserId(kPeer), 2);

  for (int type : {1, 2, 3}) ASSERT_TRUE(message("10000", kMe, type)->insert());
  // The list names the types to return, so the text message of type 1 is left out.
  EXPECT_EQ(handle->getSystemChatByPage(0, {2, 3}).size(), 2u);

  for (const char* blog : {"b1", "b2", "b2"}) {
    auto m = message("10002", kMe, 10);
    m->setObjectId(blog);
    m->setTimeLen(4);
    ASSERT_TRUE(m->insert());
  }
  const auto blogs = handle->fetchBlogMsgListWithUser(0);
  ASSERT_EQ(blogs.size(), 1u);
  EXPECT_EQ(blogs[0]->objectId(), "b2");
  // The two rows of b2 are merged into one entry whose timeLen is their sum, 4 + 4 = 8.
  EXPECT_EQ(blogs[0]->timeLen(), 8);

  auto json = message(kPeer, kMe, 1, R"({"a":{"b":7},"list":[1,"two"]})");
  // Each argument goes one level deeper into the JSON content, by name in an object or by a
  // position counted from 0 in a list.
  EXPECT_EQ(json->getContentValue("a", "b").toInt(), 7);
  EXPECT_EQ(json->getContentValue("list", 1).toString(), "two");
  json->setLocation_x(3.5);
  // The y coordinate was not set and reads as 0 in the point.
  EXPECT_EQ(json->getLocation(), QPointF(3.5, 0));
}
