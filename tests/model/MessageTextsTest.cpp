/*
 * Checks the texts that messages turn into: tips for room events, call results, the one-line
 * summary of a conversation, relation tips and the length limit for what is shown. The fixture
 * writes a constants database of its own and points VQ_CONSTANT_DB to it before a test asks for a
 * text. As a text there is mostly its key in angle brackets, an expected string shows directly
 * which keys were used and in what order. Some tests call the text methods on unsaved messages,
 * others store messages to see the rewriting that insert() does. Time zone, language and user id
 * are process-wide, so SetUp fixes them too.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "VQMessageObject.h"
#include "VQMessageTexts.h"
#include "VQUserDefaults.h"

namespace {

const QString kMe = QStringLiteral("1000");
const QString kRoom = QStringLiteral("5d41402abc4b2a76b9719d911017c592");

// Texts of a small constants file made for the test: every key reads "<key>", and the two texts
// that take the actor hold one "%@" beside percent signs that must stay as they are.
class MessageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString path = dir_.filePath("constant.db");
    {
      // The inner block closes the database before the code under test opens the file. The
      // statement is declared after the database and so is released before it, as SQLite requires.
      SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      // The ios column holds the key and en the text. The other languages stay NULL, so the test
      // relies on the language being set to en below.
      db.exec("CREATE TABLE lang (ios TEXT NOT NULL, zh TEXT, big5 TEXT, en TEXT, malay TEXT, th TEXT)");
      const char* keys[] = {
          "VQMessageObject_UpdateNickName", "VQMessageObject_UpdateRoomName", "VQMessage_delRoom",
          "VQMessageObject_OutGroupChat", "VQMessageObject_KickOut", "VQMessageObject_AddNewAdv",
          "VQMessageObject_Yes", "VQMessageObject_SetGagWithTime", "VQMessageObject_CancelGag",
          "VQMessageObject_GroupChat", "VQMessageObject_InterFriend", "VQSettingVC_Set", "VQMessage_admin",
          "CANCEL_ADMINISTRATOR", "Enter_LiveRoom", "VQ_Enable", "VQ_Disable", "VQ_RoomReadMode",
          "VQSip_invite", "VQSip_ready", "VQSip_Accepted", "VQSip_Canceled", "VQSip_noanswer", "VQSip_finished",
          "VQSip_timeLenth", "VQSip_Audiocall", "VQSip_Videocall", "VQ_second", "VQMeeting_InviteVideoMeeting",
          "VQMeeting_InviteAudioMeeting", "VQ_Image", "VQ_Voice", "VQ_Location", "emojiVC_Emoji", "VQ_Video",
          "VQAudio", "VQ_Card", "VQ_File", "VQ_RED", "VQGraphic", "VQLink", "VQRed_whoGet",
          "VQMessageObject_AddBlack", "VQMessageObject_ShieldMessage", "VQMessageObject_NotFriend",
          "VQMessageObject_FollowHim", "VQMessageObject_BeFriendAndChat", "VQMessageObject_ReceMessage",
          "VQMessage_fileUpload", "VQMessage_fileDelete", "VQMessage_fileDownload"};
      SQLite::Statement insert(db, "INSERT INTO lang (ios, en) VALUES (?, ?)");
      const auto add = [&](const std::string& key, const std::string& text) {
        insert.bind(1, key);
        insert.bind(2, text);
        insert.exec();
        // SQLite refuses to bind new values to a statement that has run until it is reset, so
        // without this the second key would fail.
        insert.reset();
      };
      for (const char* key : keys) add(key, std::string("<") + key + ">");
      add("VQ_DissolutionGroup", "<%@ dissolved the group, 100%d %s>");
      add("VQ_OutOfTheGroup", "<%@ removed you>");
    }
    // qgetenv() returns a null array for a variable that is not set and an empty one for a
    // variable set to nothing. TearDown uses this difference for TZ.
    oldDb_ = qgetenv("VQ_CONSTANT_DB");
    oldTz_ = qgetenv("TZ");
    qputenv("VQ_CONSTANT_DB", path.toUtf8());
    // In this notation the sign is reversed: -8 means eight hours ahead of UTC. The gag case
    // depends on it, since 1700000000 is 22:13 on November 14 in UTC and has to read 11-15 06:13.
    qputenv("TZ", "CST-8");  // UTC+8 without the zone database
    VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, "en");
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  }
  void TearDown() override {
    qputenv("VQ_CONSTANT_DB", oldDb_);
    // Putting an empty value in place of an unset variable would not bring back the old state,
    // because an empty TZ has a meaning of its own, so the variable is removed.
    if (oldTz_.isNull()) {
      qunsetenv("TZ");
    } else {
      qputenv("TZ", oldTz_);
    }
  }

  // Deletes the directory with the constants database when the fixture is destroyed, which comes
  // after TearDown, so the file is there for the whole test.
  QTemporaryDir dir_;
  QByteArray oldDb_, oldTz_;
};

// Filled by position in the case tables. timeLen comes last and defaults to 0 because few cases
// need a duration.
struct Msg {
  int type;
  QString from, fromName, to, toName, content;
  qint64 timeLen = 0;
};

VQMessagePtr make(const Msg& s) {
  auto m = std::make_shared<VQMessageObject>();
  m->setType(s.type);
  m->setFromUserId(s.from);
  m->setFromUserName(s.fromName);
  m->setToUserId(s.to);
  m->setToUserName(s.toName);
  m->setContent(s.content);
  m->setTimeLen(s.timeLen);
  // Every message names the room as its object, because room tips and taken red packets find their
  // conversation through it. No message id is set, so the tests that store a message set one
  // themselves.
  m->setObjectId(kRoom);
  return m;
}

}  // namespace

TEST_F(MessageTexts, RoomControlCallAndSummaryTexts) {
  enum Op { Remind, Call, Summary };
  struct Case {
    Op op;
    Msg msg;
    QString text;
  } cases[] = {
      {Remind, {901, "2001", "Ann", kRoom, "", "Annie"}, "Ann<VQMessageObject_UpdateNickName>Annie"},
      {Remind, {902, "2001", "Ann", kRoom, "", "Team"}, "Ann<VQMessageObject_UpdateRoomName>Team"},
      {Remind, {903, "2001", "Ann", kMe, "Me", "x"}, "<Ann dissolved the group, 100%d %s>"},
      {Remind, {903, "2001", "Ann", "2002", "Bob", "bye"}, "Ann<VQMessage_delRoom>:bye"},
      {Remind, {904, "2001", "Ann", "2001", "Ann", ""}, "Ann<VQMessageObject_OutGroupChat>"},
      {Remind, {904, kMe, "Me", kMe, "Me", ""}, "Me<VQMessageObject_OutGroupChat>"},
      {Remind, {904, "2001", "Ann", kMe, "Me", ""}, "<Ann removed you>"},
      {Remind, {904, "2001", "Ann", "2002", "Bob", ""}, "Ann<VQMessageObject_KickOut>Bob"},
      {Remind, {905, "2001", "Ann", kRoom, "", "Be kind"}, "Ann<VQMessageObject_AddNewAdv>Be kind"},
      {Remind, {906, "2001", "Ann", "2002", "Bob", "0"}, "Ann<VQMessageObject_Yes>Bob<VQMessageObject_CancelGag>"},
      {Remind, {906, "2001", "Ann", "2002", "Bob", "1700000000"},
       "Ann<VQMessageObject_Yes>Bob<VQMessageObject_SetGagWithTime>11-15 06:13"},
      {Remind, {907, "2001", "Ann", "2001", "Ann", ""}, "Ann<VQMessageObject_GroupChat>"},
      {Remind, {907, "2001", "Ann", "2002", "Bob", ""}, "Ann<VQMessageObject_InterFriend>Bob"},
      {Remind, {908, "2001", "Ann", "2002", "Bob", "raw"}, ""},
      {Remind, {912, "2001", "Ann", "2002", "Bob", "raw"}, ""},
      {Remind, {913, "2001", "Ann", "2002", "Bob", "1"}, "Ann<VQSettingVC_Set>Bob<VQMessage_admin>"},
      {Remind, {913, "2001", "Ann", "2002", "Bob", "2"}, "Ann<CANCEL_ADMINISTRATOR>Bob"},
      {Remind, {914, "2001", "Ann", "2002", "Bob", ""}, "Bob<Enter_LiveRoom>"},
      {Remind, {915, "2001", "Ann", kRoom, "", "1"}, "Ann<VQ_Enable><VQ_RoomReadMode>"},
      {Remind, {915, "2001", "Ann", kRoom, "", "2"}, "Ann<VQ_Disable><VQ_RoomReadMode>"},
      {Remind, {999, "2001", "Ann", kRoom, "", "raw"}, ""},
      {Remind, {904, "2001", QString(), "2002", QString(), ""}, "<VQMessageObject_KickOut>"},

      {Call, {100, "", "", "", "", "x"}, "<VQSip_invite><VQSip_Audiocall>"},
      {Call, {101, "", "", "", "", "x"}, "<VQSip_ready><VQSip_Audiocall>"},
      {Call, {102, "", "", "", "", "x"}, "<VQSip_Accepted><VQSip_Audiocall>"},
      {Call, {103, "", "", "", "", "x", 0}, "<VQSip_Canceled><VQSip_Audiocall>"},
      {Call, {103, "", "", "", "", "x", 5}, "<VQSip_noanswer>"},
      {Call, {104, "", "", "", "", "x", 65}, "<VQSip_finished><VQSip_Audiocall>,<VQSip_timeLenth>:65<VQ_second>"},
      {Call, {110, "", "", "", "", "x"}, "<VQSip_invite><VQSip_Videocall>"},
      {Call, {111, "", "", "", "", "x"}, "<VQSip_ready><VQSip_Videocall>"},
      {Call, {112, "", "", "", "", "x"}, "<VQSip_Accepted><VQSip_Videocall>"},
      {Call, {113, "", "", "", "", "x", 0}, "<VQSip_Canceled><VQSip_Videocall>"},
      {Call, {113, "", "", "", "", "x", 1}, "<VQSip_noanswer>"},
      {Call, {114, "", "", "", "", "x", 3}, "<VQSip_finished><VQSip_Videocall>,<VQSip_timeLenth>:3<VQ_second>"},
      {Call, {115, "", "", "", "", "x"}, "<VQMeeting_InviteVideoMeeting>"},
      {Call, {120, "", "", "", "", "x"}, "<VQMeeting_InviteAudioMeeting>"},
      {Call, {105, "", "", "", "", "kept"}, "kept"},
      {Call, {109, "", "", "", "", "kept"}, "kept"},
      {Call, {116, "", "", "", "", "kept"}, "kept"},
      {Call, {119, "", "", "", "", "kept"}, "kept"},
      {Call, {99, "", "", "", "", "kept"}, "kept"},
      {Call, {121, "", "", "", "", "kept"}, "kept"},

      {Summary, {2, "2000", "Ann", kMe, "", "u"}, "[<VQ_Image>]"},
      {Summary, {3, "2000", "Ann", kMe, "", "u"}, "[<VQ_Voice>]"},
      {Summary, {4, "2000", "Ann", kMe, "", "u"}, "[<VQ_Location>]"},
      {Summary, {5, "2000", "Ann", kMe, "", "u"}, "[<emojiVC_Emoji>]"},
      {Summary, {6, "2000", "Ann", kMe, "", "u"}, "[<VQ_Video>]"},
      {Summary, {7, "2000", "Ann", kMe, "", "u"}, "[<VQAudio>]"},
      {Summary, {8, "2000", "Ann", kMe, "", "u"}, "[<VQ_Card>]"},
      {Summary, {9, "2000", "Ann", kMe, "", "u"}, "[<VQ_File>]"},
      {Summary, {28, "2000", "Ann", kMe, "", "u"}, "[<VQ_RED>]"},
      {Summary, {80, "2000", "Ann", kMe, "", "u"}, "[<VQGraphic>]"},
      {Summary, {81, "2000", "Ann", kMe, "", "u"}, "[<VQGraphic>]"},
      {Summary, {82, "2000", "Ann", kMe, "", "u"}, "[<VQLink>]"},
      {Summary, {0, "2000", "Ann", kMe, "", "raw"}, "raw"},
      {Summary, {1, "2000", "Ann", kMe, "", "Ann:hi"}, "Ann:hi"},
      {Summary, {10, "2000", "Ann", kMe, "", "tip"}, "tip"},
      {Summary, {115, "2000", "Ann", kMe, "", "invite"}, "invite"},
      {Summary, {1, "2000", "Ann", kRoom, "", "hi"}, "Ann:hi"},
      {Summary, {1, "2000", "Ann", kRoom, "", "Ann:hi"}, "Ann:hi"},
      {Summary, {1, "2000", "Ann", kRoom, "", "Ann hi"}, "Ann:Ann hi"},
      {Summary, {2, "2000", "Ann", kRoom, "", "u"}, "Ann:[<VQ_Image>]"},
      {Summary, {1, "2000", "", kRoom, "", "hi"}, "hi"},
  };
  for (const Case& c : cases) {
    // The calls below change the message in place, so each case gets a new one.
    auto m = make(c.msg);
    QString got;
    switch (c.op) {
      case Remind:
        EXPECT_TRUE(m->doNewRemindMsg());
        EXPECT_EQ(m->type(), VQMessageType::kRemind);
        EXPECT_EQ(m->toUserId(), kRoom);
        // Types without a tip text, such as 908 and 999, give an empty text and not a null one, so
        // the content column gets '' when the tip is stored.
        EXPECT_FALSE(m->content().isNull());
        got = m->content();
        break;
      case Call:
        m->changeVideoChatContent();
        // A call message keeps its type and gets just a new content. Types that have no call text,
        // such as 105 and 121, keep their content too.
        EXPECT_EQ(m->type(), c.msg.type);
        got = m->content();
        break;
      case Summary:
        got = m->getLastContent();
        break;
    }
    EXPECT_EQ(got, c.text) << c.msg.type << " " << c.msg.content.toStdString();
  }
}

TEST_F(MessageTexts, RelationAndGroupFileTips) {
  // friendStatusText() draws the line between person and room at 16 characters, unlike the table
  // choice, where 13 characters already make a room. The kind of peer changes the text for -1 and
  // 2 and makes no difference for 0 and 1.
  const QString person(15, QLatin1Char('1')), room(16, QLatin1Char('1'));
  struct Case {
    QString peer;
    int status;
    QString text;
  } cases[] = {
      {person, -1, "<VQMessageObject_AddBlack>"},   {room, -1, "<VQMessageObject_ShieldMessage>"},
      {person, 0, "<VQMessageObject_NotFriend>"},   {room, 0, "<VQMessageObject_NotFriend>"},
      {person, 1, "<VQMessageObject_FollowHim>"},   {room, 1, "<VQMessageObject_FollowHim>"},
      {person, 2, "<VQMessageObject_BeFriendAndChat>"}, {room, 2, "<VQMessageObject_ReceMessage>"},
      {person, 8, ""},                              {person, -2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VQMessageObject::friendStatusText(c.peer, c.status), c.text) << c.peer.size() << " " << c.status;

  struct FileCase {
    int type;
    QString text;
  } files[] = {{401, "Ann<VQMessage_fileUpload>:plan.doc"},
               {402, "Ann<VQMessage_fileDelete>:plan.doc"},
               {403, "Ann<VQMessage_fileDownload>:plan.doc"},
               {404, ""}};
  // The text is asked for directly because insert() refuses types 401 to 403, so these messages
  // leave no row to look at. An unknown type gives an empty text.
  for (const FileCase& f : files) {
    auto m = make({f.type, "2001", "Ann", kRoom, "", ""});
    m->setFileName("plan.doc");
    EXPECT_EQ(m->groupFileText(), f.text) << f.type;
  }
}

TEST_F(MessageTexts, StoringRewritesCallsAndTakenRedPacketsWithTheirTexts) {
  // The content signal is replaced while the message is stored, so the history shows the readable
  // result with the 65 seconds. The raw signal is not kept in the record.
  auto call = make({104, "2000", "Ann", kMe, "", "signal", 65});
  call->setMessageId("c1");
  ASSERT_TRUE(call->insert());
  EXPECT_EQ(call->content(), "<VQSip_finished><VQSip_Audiocall>,<VQSip_timeLenth>:65<VQ_second>");

  auto taken = make({83, "2000", "Ann", kMe, "", "packet"});
  taken->setMessageId("r1");
  ASSERT_TRUE(taken->insert());
  EXPECT_EQ(taken->content(), "Ann<VQRed_whoGet>");
  // The message was sent to me, but the object id set by make() moves it to the room's table, and
  // the record itself points there afterwards.
  EXPECT_EQ(taken->getTableName(), kRoom);
}

TEST_F(MessageTexts, ANameChangeInARoomRenamesTheMembersStoredRows) {
  auto earlier = make({1, "2001", "Ann", kRoom, "", "hello"});
  earlier->setMessageId("m1");
  ASSERT_TRUE(earlier->insert(kRoom));
  // Storing this message does two things in a fixed order: first the sender name in the member's
  // earlier rows is changed, then the tip is added. In the other order the rename would reach the
  // tip's own row as well.
  auto rename = make({901, "2001", "Ann", kRoom, "", "Annie"});
  rename->setMessageId("m2");
  ASSERT_TRUE(rename->insert());
  const auto rows = VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kRoom);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->fromUserName(), "Annie");
  // The tip itself is stored after the rename, with the name it arrived with.
  EXPECT_EQ(rows[1]->content(), "Ann<VQMessageObject_UpdateNickName>Annie");
}

// What is laid out or named of a body is bounded; the body itself is never changed.
TEST(BoundedTexts, CutAtTheLimitNeverInsideAPairWithMarksStackedAtMostSixteen) {
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
  const QString acute(1, QChar(0x0301));
  // The limit counts UTF-16 code units, and the ellipsis comes on top: hello! with limit 5 gives
  // six units. With abcd and the pair, a cut at 5 would leave half a character, so the cut falls
  // at 4. Marks beyond sixteen on one letter are dropped before the length is judged, so the
  // letter with 200000 marks ends up as 17 units without an ellipsis.
  struct Case {
    QString text;
    int limit;
    QString expected;
  };
  const Case cases[] = {
      {QString(), 5, QString()},
      {QStringLiteral(""), 5, QStringLiteral("")},
      {QStringLiteral("hello"), 5, QStringLiteral("hello")},
      {QStringLiteral("hello!"), 5, QStringLiteral("hello…")},
      {QStringLiteral("abcd") + pair, 5, QStringLiteral("abcd…")},  // the pair does not fit whole
      {QStringLiteral("abc") + pair + QStringLiteral("z"), 5, QStringLiteral("abc") + pair + QStringLiteral("…")},
      {QStringLiteral("a") + acute.repeated(20) + QStringLiteral("b"), 100, QStringLiteral("a") + acute.repeated(16) + "b"},
      {QStringLiteral("a") + acute.repeated(200000), 100, QStringLiteral("a") + acute.repeated(16)},
      {QString(200000, QLatin1Char('x')), 100, QString(100, QLatin1Char('x')) + QStringLiteral("…")},
  };
  for (const Case& c : cases) {
    const QString out = VQMessageTexts::bounded(c.text, c.limit);
    EXPECT_EQ(out, c.expected) << c.text.left(20).toStdString() << " / " << c.limit;
    // Comparing strings in Qt treats null and empty as equal, so the check above would not notice
    // a null text coming back as an empty one.
    EXPECT_EQ(out.isNull(), c.text.isNull());
  }
}

TEST_F(MessageTexts, TheConversationLineOfAHugeBodyIsBoundedAndTheBodyKept) {
  VQMessageObject m;
  // About a million characters, far above what a conversation line can show. The limit applies to
  // the returned line alone, and the stored content keeps its full length.
  const QString body(1 << 20, QLatin1Char('x'));
  m.setType(VQMessageType::kText);
  m.setContent(body);
  EXPECT_EQ(m.getLastContent().size(), VQMessageTexts::kSummaryLength + 1);
  EXPECT_EQ(m.content(), body);
  m.setIsGroup(true);
  m.setFromUserName(QStringLiteral("Bob"));
  EXPECT_TRUE(m.getLastContent().startsWith(QStringLiteral("Bob:xxx")));
  // The size is the same as without the name, so the name and colon count towards the limit: they
  // are put in front before the text is cut. The extra one is the ellipsis.
  EXPECT_EQ(m.getLastContent().size(), VQMessageTexts::kSummaryLength + 1);
}
