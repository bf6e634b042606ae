/*
 * Checks the reader of the constants database, which supplies localized texts, faces, dialling
 * codes, areas and option lists. Most tests write a small SQLite file and make a VQConstant on it
 * with a chosen system language; the last one reads the file that defaultDatabasePath names. Where
 * the language matters, the default is set before the reader is made, because a reader keeps its
 * language until resetlocalized.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>

#include "VQConstant.h"
#include "VQMyTools.h"
#include "VQResetHooks.h"
#include "VQUserDefaults.h"

namespace {

// A small constant.db of the test's own, in the test's data folder.
QString fixturePath() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/constant.db"); }

// The connection closes when the call returns. SQLiteCpp throws when a statement fails, so a
// broken fixture ends the test and cannot pass for missing data.
void execAll(const QString& path, std::initializer_list<const char*> statements) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  for (const char* s : statements) db.exec(s);
}

QString writeFixture() {
  const QString path = fixturePath();
  QFile::remove(path);
  // Several rows are edge cases: 'Twice' is there two times, 'NoThai' lacks one language, one text
  // has no key, the faces are inserted against their sort order, and '100% Test_land' holds both
  // LIKE wildcards. The old file has to be gone by now, because CREATE TABLE fails on a table that
  // exists.
  execAll(path, {
      "CREATE TABLE lang (ios TEXT, zh TEXT, big5 TEXT, en TEXT, malay TEXT, th TEXT)",
      "INSERT INTO lang VALUES ('K', '简', '繁', 'E', 'M', 'T')",
      "INSERT INTO lang VALUES ('Twice', 'first', 'first', 'first', 'first', 'first')",
      "INSERT INTO lang VALUES ('Twice', 'second', 'second', 'second', 'second', 'second')",
      "INSERT INTO lang VALUES ('NoThai', '简', '繁', 'E', 'M', NULL)",
      "INSERT INTO lang VALUES (NULL, 'orphan', 'orphan', 'orphan', 'orphan', 'orphan')",
      "CREATE TABLE emoji (filename TEXT, english TEXT, chinese TEXT, sort INTEGER)",
      "INSERT INTO emoji VALUES ('b.png', 'grin', '大笑', 2)",
      "INSERT INTO emoji VALUES ('a.png', 'smile', '微笑', 1)",
      "CREATE TABLE SMS_country (id INTEGER PRIMARY KEY, en TEXT, zh TEXT, big5 TEXT, prefix TEXT, price TEXT)",
      "INSERT INTO SMS_country VALUES (1, 'Malaysia', '马来西亚', '馬來西亞', '60', '0.06')",
      "INSERT INTO SMS_country VALUES (2, 'China', '中国', '中國', '86', '0.05')",
      "INSERT INTO SMS_country VALUES (3, 'Thailand', '泰国', '泰國', '66', '0.06')",
      "INSERT INTO SMS_country VALUES (4, '100% Test_land', '测试', '測試', '999', '1')",
      "CREATE TABLE tb_areas (id INTEGER PRIMARY KEY, name TEXT, type INTEGER, parent_Id INTEGER,"
      " zh TEXT, big5 TEXT, en TEXT, malay TEXT, th TEXT)",
      "INSERT INTO tb_areas VALUES (1, '中国', 1, 0, '中国', '中國', 'China', 'China', 'จีน')",
      "INSERT INTO tb_areas VALUES (100, '广东省', 2, 1, '广东省', '廣東省', 'Guangdong', 'Guangdong', 'กวางตุ้ง')",
      "INSERT INTO tb_areas VALUES (101, '北京市', 2, 1, '北京市', '北京市', 'Beijing', 'Beijing', 'ปักกิ่ง')",
      "INSERT INTO tb_areas VALUES (1000, 'Shenzhen', 3, 100, '深圳市', '深圳市', 'Shenzhen', 'Shenzhen', 'เซินเจิ้น')",
      "INSERT INTO tb_areas VALUES (10000, '南山区', 4, 1000, '南山区', '南山區', 'Nanshan', 'Nanshan', 'หนานซาน')",
      "INSERT INTO tb_areas VALUES (10001, '福田区', 4, 1000, '福田区', '福田區', 'Futian', 'Futian', 'ฝูเถียน')",
      "INSERT INTO tb_areas VALUES (10002, '福田', 4, 1000, '福田', '福田', 'Futian', 'Futian', 'ฝูเถียน')",
      "CREATE TABLE tb_constants (id INTEGER PRIMARY KEY, name TEXT, parent_Id INTEGER)",
      "INSERT INTO tb_constants VALUES (4, '高中', 1)",
      "INSERT INTO tb_constants VALUES (5, '本科', 1)",
      "INSERT INTO tb_constants VALUES (200, '互联网', 63)",
      "INSERT INTO tb_constants VALUES (201, '软件', 200)",
      "INSERT INTO tb_constants VALUES (202, '电商', 200)",
      "INSERT INTO tb_constants VALUES (210, '金融', 63)",
      "INSERT INTO tb_constants VALUES (211, '银行', 210)",
  });
  return path;
}

// An invalid QVariant removes the default, while QString("") is valid and gets stored. That keeps
// an absent default and an empty one apart as two cases.
void setLocalLanguage(const QVariant& value) {
  if (value.isValid()) {
    VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, value);
  } else {
    VQUserDefaults::standard().removeObjectForKey(VQDefaultsKey::kLocalLanguage);
  }
}

// The computer's first preferred language, as the system names it ("zh-TW").
std::function<QString()> systemIs(const QString& preferred) {
  // Goes through the real mapping, so a case given as "zh-TW" also checks that it becomes "big5".
  // The text is captured by value because the returned function outlives this call.
  return [preferred] { return VQMyTools::languageForPreferred({preferred}); };
}

}  // namespace

TEST(Constant, LanguageComesFromTheDefaultElseTheSystemAndPicksItsColumn) {
  struct Case {
    QVariant localLanguage;  // invalid: absent
    QString system;
    QString sysLanguage;
    QString text;
  };
  // A default that is not empty wins over the system, and sysLanguage gives it back as it stands,
  // even "fr"; only the choice of column falls back to English. The two sources differ for Thai:
  // "th" as the default selects Thai texts, but a "th-TH" system counts as "en".
  const Case cases[] = {
      {QVariant(), "zh-TW", "big5", "繁"},
      {QVariant(), "zh-HK", "big5", "繁"},
      {QVariant(), "zh-CN", "zh", "简"},
      {QVariant(), "en-US", "en", "E"},
      {QVariant(), "th-TH", "en", "E"},
      {QString(""), "zh-CN", "zh", "简"},
      {QString("th"), "zh-CN", "th", "T"},
      {QString("malay"), "zh-TW", "malay", "M"},
      {QString("en"), "zh-CN", "en", "E"},
      {QString("fr"), "zh-CN", "fr", "E"},
      // A default naming a column, or SQL, never gets into a statement: English texts.
      {QString("ios"), "zh-CN", "ios", "E"},
      {QString("ios from lang union select 'K', 'injected'"), "zh-CN",
       "ios from lang union select 'K', 'injected'", "E"},
  };
  const QString path = writeFixture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localLanguage.toString().toStdString() + " / " + c.system.toStdString());
    setLocalLanguage(c.localLanguage);
    VQConstant constant(path, systemIs(c.system));
    EXPECT_EQ(constant.sysLanguage(), c.sysLanguage);
    EXPECT_EQ(constant.LocalizedWithStr("K"), c.text);
  }
}

TEST(Constant, LookupGivesLaterDuplicateAndMarksMissingOrNullTextsWithTheirKey) {
  const QString path = writeFixture();
  setLocalLanguage(QString("th"));
  // Of the five rows in lang, the two 'Twice' rows share one entry, and 'NoThai' and the row
  // without key are left out, so with Thai chosen localized() holds 2 entries. A text missing in
  // the chosen language does not fall back to another language.
  VQConstant constant(path, systemIs("zh-CN"));
  EXPECT_EQ(constant.LocalizedWithStr("Twice"), "second");
  EXPECT_EQ(constant.LocalizedWithStr("Missing"), "MissingSQL错误");
  EXPECT_EQ(constant.LocalizedWithStr("NoThai"), "NoThaiSQL错误");
  EXPECT_EQ(constant.LocalizedWithStr(""), "SQL错误");
  // A row without key adds nothing.
  EXPECT_EQ(constant.localized().size(), 2);
}

// Using a reader on a path whose folder does not exist must not throw. Texts then come back as the
// key with the suffix, so a caller sees a marked key and not an empty label.
TEST(Constant, MissingFileGivesKeysWithSuffixAndEmptyLists) {
  VQConstant constant(qEnvironmentVariable("XDG_DATA_HOME") + "/absent/constant.db", systemIs("zh-CN"));
  EXPECT_EQ(constant.LocalizedWithStr("VQ_Image"), "VQ_ImageSQL错误");
  EXPECT_TRUE(constant.emojiArray().isEmpty());
  EXPECT_TRUE(constant.telArea().isEmpty());
  EXPECT_TRUE(constant.diploma_name().isEmpty());
  EXPECT_EQ(constant.getCityID("x"), "");
}

TEST(Constant, FacesComeInSortOrderAndAreReadAnewOnEveryCall) {
  const QString path = writeFixture();
  VQConstant constant(path, systemIs("zh-CN"));
  const auto faces = constant.emojiArray();
  ASSERT_EQ(faces.size(), 2);
  EXPECT_EQ(faces[0], (VQConstant::FaceEntry{{"filename", "a.png"}, {"english", "smile"}, {"chinese", "微笑"}}));
  EXPECT_EQ(faces[1].value("english"), "grin");

  // Written through a second connection while the reader is alive, so the reader must not hold a
  // lock that blocks writing, nor keep its first result. Sort 0 puts the new face ahead of 1 and
  // 2.
  execAll(path, {"INSERT INTO emoji VALUES ('c.png', 'wink', '眨眼', 0)"});
  const auto again = constant.emojiArray();
  ASSERT_EQ(again.size(), 3);
  EXPECT_EQ(again[0].value("filename"), "c.png");

  execAll(path, {"DELETE FROM emoji"});
  EXPECT_TRUE(constant.emojiArray().isEmpty());
}

TEST(Constant, ResetChoosesTheLanguageAgainAndDoesNotRepeatTheLists) {
  const QString path = writeFixture();
  setLocalLanguage(QString("zh"));
  VQConstant constant(path, systemIs("en-US"));
  // The lists are read before the reset so that they are already filled. A reset that appended to
  // them would then give 4 diplomas in place of 2.
  const int diplomas = constant.diploma_name().size();
  const int industries = constant.industry_name().size();
  const int codes = constant.telArea().size();
  ASSERT_GT(diplomas, 0);

  setLocalLanguage(QString("malay"));
  // Until the reset the chosen language stays.
  EXPECT_EQ(constant.LocalizedWithStr("K"), "简");
  constant.resetlocalized();
  EXPECT_EQ(constant.sysLanguage(), "malay");
  EXPECT_EQ(constant.LocalizedWithStr("K"), "M");
  EXPECT_EQ(constant.diploma_name().size(), diplomas);
  EXPECT_EQ(constant.diploma_value().size(), diplomas);
  EXPECT_EQ(constant.industry_name().size(), industries);
  EXPECT_EQ(constant.telArea().size(), codes);
}

TEST(Constant, SharedReaderIsMadeAgainWithTheNextFoldersDefaults) {
  setLocalLanguage(QString("zh"));
  EXPECT_EQ(VQConstant::sharedInstance().sysLanguage(), "zh");
  setLocalLanguage(QString("th"));
  // The shared reader already exists, so the new default does not reach it. After runAll the next
  // sharedInstance call chooses the language again; the default is written once more first, so the
  // test does not rely on the hooks keeping it.
  EXPECT_EQ(VQConstant::sharedInstance().sysLanguage(), "zh");
  VQResetHooks::runAll();
  setLocalLanguage(QString("th"));
  EXPECT_EQ(VQConstant::sharedInstance().sysLanguage(), "th");
}

TEST(Constant, OptionListsAreOneLevelOrDepthFirstTrees) {
  VQConstant constant(writeFixture(), systemIs("zh-CN"));
  EXPECT_EQ(constant.diploma_name(), (QStringList{"高中", "本科"}));
  EXPECT_EQ(constant.diploma_value(), (QList<int>{4, 5}));
  EXPECT_EQ(constant.diploma().value(5), "本科");
  // The walk starts under parent 63 and goes down into each entry before its next sibling: 200,
  // its children 201 and 202, then 210 and its child 211. The name and value lists run in
  // parallel, so one index picks a matching pair.
  EXPECT_EQ(constant.industry_name(), (QStringList{"互联网", "软件", "电商", "金融", "银行"}));
  EXPECT_EQ(constant.industry_value(), (QList<int>{200, 201, 202, 210, 211}));
  EXPECT_EQ(constant.industry().size(), 5);
  EXPECT_TRUE(constant.major().isEmpty());

  QStringList names;
  QList<int> values;
  constant.getNameValues(200, names, values);
  EXPECT_EQ(names, (QStringList{"软件", "电商"}));
  EXPECT_EQ(VQConstant::getSortKeys(constant.industry()), (QList<int>{200, 201, 202, 210, 211}));
  EXPECT_EQ(VQConstant::getSortValues(constant.diploma()), (QStringList{"高中", "本科"}));
}

TEST(Constant, AreaListsAndLookups) {
  setLocalLanguage(QString("en"));
  VQConstant constant(writeFixture(), systemIs("zh-CN"));
  EXPECT_EQ(constant.country().value(1), "China");
  EXPECT_EQ(constant.country_value(), (QList<int>{1}));
  // This comes from the name column, not the language's one: with English chosen country() gives
  // "China", yet city() gives "南山区" and not "Nanshan".
  EXPECT_EQ(constant.city().value(10000), "南山区");
  EXPECT_EQ(constant.cityN().value("Shenzhen"), 1000);

  // Each getProvince call fills the list behind province_name(), so after these two calls a list
  // that was only appended to would hold four names.
  EXPECT_EQ(constant.getProvince(1).keys(), (QList<int>{100, 101}));
  EXPECT_EQ(constant.getProvince(1).size(), 2);
  EXPECT_EQ(constant.province_name(), (QStringList{"广东省", "北京市"}));  // refilled, not appended
  EXPECT_EQ(constant.getCity(100).value(1000), "Shenzhen");
  EXPECT_EQ(constant.getArea(1000).value(10000), "Nanshan");  // in the language's column

  struct Case {
    QString name;
    QString id;
  };
  const Case cases[] = {
      {"shenzhen", "1000"},  // case ignored
      {"福田", "10002"},     // exact name first
      {"福田县", "10002"},   // before "县": the last area containing "福田"
      {"南山县", "10000"},
      {"%", ""},             // wildcards match only themselves
      {"上海市", ""},
  };
  // Trace for "福田县": no area has that exact name, so the search uses "福田"; 10001 (福田区) and 10002
  // (福田) both contain it, and the later one, 10002, is the answer. "南山县" reaches 10000 the same
  // way.
  for (const Case& c : cases) EXPECT_EQ(constant.getCityID(c.name), c.id) << c.name.toStdString();
  EXPECT_TRUE(constant.getCityID(QString()).isNull());

  EXPECT_EQ(constant.getParentWithCityId(10000), "1000");
  EXPECT_EQ(constant.getParentWithCityId(99999), "");
  EXPECT_TRUE(constant.getParentWithCityId(0).isNull());

  // A province equal to the country is given once, as in "北京市-朝阳区". A missing province or city
  // brings no dash, but a missing country still leaves its own, hence "-广东省". Equal country and
  // city are both kept, as in "中国-中国".
  EXPECT_EQ(VQConstant::getAddress("中国", "广东省", "深圳"), "中国-广东省-深圳");
  EXPECT_EQ(VQConstant::getAddress("北京市", "北京市", "朝阳区"), "北京市-朝阳区");
  EXPECT_EQ(VQConstant::getAddress(QString(), "广东省", QString()), "-广东省");
  EXPECT_EQ(VQConstant::getAddress("中国", QString(), "中国"), "中国-中国");
  // Ids resolve through the name column, so the address is Chinese although English is chosen. An
  // invalid QVariant leaves its part out, as a null name does.
  EXPECT_EQ(constant.getAddressForInt(1, 100, 10000), "中国-广东省-南山区");
  EXPECT_EQ(constant.getAddressForNumber(1, QVariant(), 10001), "中国-福田区");
}

TEST(Constant, DiallingCodesFollowTheLanguageAndSearchMatchesText) {
  const QString path = writeFixture();
  const auto prefixes = [](const QList<VQConstant::TelAreaEntry>& list) {
    QStringList p;
    for (const auto& e : list) p << e.value("prefix").toString();
    return p;
  };
  setLocalLanguage(QString("zh"));
  VQConstant chinese(path, systemIs("en-US"));
  // The order depends on the language: by prefix here, and by English name with Thai below, from
  // "100% Test_land" through China and Malaysia to Thailand.
  EXPECT_EQ(prefixes(chinese.telArea()), (QStringList{"60", "66", "86", "999"}));
  const auto first = chinese.telArea().first();
  EXPECT_EQ(first.value("enName"), "Malaysia");
  EXPECT_EQ(first.value("country"), "马来西亚");
  EXPECT_EQ(first.value("big5"), "馬來西亞");
  EXPECT_EQ(first.value("price"), "0.06");

  setLocalLanguage(QString("th"));
  VQConstant thai(path, systemIs("en-US"));
  EXPECT_EQ(prefixes(thai.telArea()), (QStringList{"999", "86", "60", "66"}));
  // Results keep the order of the full list, so 999 precedes 66. The search also looks beyond the
  // chosen language: "國" occurs only in the big5 names of China and Thailand. A "%" has to be
  // matched as a plain character, or it would return all four entries.
  EXPECT_EQ(prefixes(thai.getSearchTelAreaWithName("land")), (QStringList{"999", "66"}));
  EXPECT_EQ(prefixes(thai.getSearchTelAreaWithName("國")), (QStringList{"86", "66"}));
  EXPECT_EQ(prefixes(thai.getSearchTelAreaWithName("%")), (QStringList{"999"}));
  EXPECT_TRUE(thai.getSearchTelAreaWithName("_x").isEmpty());
}

// Every key the client looks up, with a text in each language in the file that ships.
TEST(Constant, BuiltFileHasEveryKeyInAllFiveLanguages) {
  static const char* const keys[] = {
      "VQAlert_SayHiOK", "VQAlert_AddBlackList", "VQAlert_CencalFollow", "VQAlert_DeleteFirend",
      "VQAlert_MoveBlackList", "VQFriendObject_AddedFriend", "VQ_Logining", "VQUserInfoVC_Hello",
      "VQAlert_SendFilad", "TO_BLACKLIST", "VQUserInfoVC_ReportSuccess", "VQAlert_SetOK", "VQ_Pass",
      "VQ_Talk", "VQ_SayHi", "VQ_AddFriend", "VQ_Attion", "VQUserObject_SysMessage",
      "VQUserObject_Wealcome", "VQNewFriendVC_NewFirend", "VQUserObject_Friend",
      "VQUserObject_BusinessMessage", "VQUserInfoVC_CancelBlackList", "VQUserInfoVC_SendMseeage",
      "VQFriendObject_ChatNow", "VQFriendObject_StartChat", "VQFriendObject_WaitPass",
      "VQFriendObject_Passed", "VQFriendObject_Followed", "VQFriendObject_CencalFollowed",
      "VQFriendObject_AddedBlackList", "VQFriendObject_NoBlack", "VQFriendObject_PassGo",
      "VQFriendObject_FollowYour", "VQFriendObject_CancelFollow", "VQFriendObject_Deleted",
      "VQFriendObject_RecomYou", "VQFriendObject_PulledBlack", "VQFriendObject_BeAddFriend", "VQ_Wuman",
      "VQ_Man", "VQ_NotAch", "VQMeeting_InviteVideoMeeting", "VQMeeting_InviteAudioMeeting",
      "VQMeeting_AudioCall_title", "VQMeeting_VideoCall_title", "VQ_NickName", "VQ_GiftText",
      "VQServer_Error", "VQServer_ErrorReturn", "VQServer_ErrorSever", "VQServer_ErrorNetwork",
      "VQ_File", "VQNewFriendVC_Iam", "VQNewFriendVC_Who", "VQ_OtherWithdraw", "VQXMPP_Other",
      "VQ_Reconnect", "VQ_OutOfTheGroup1", "VQ_DissolutionGroup1", "VQ_NotEnterRoom",
      "VQ_InputRoomName", "VQNewRoomVC_InputExplain", "VQRoomMemberVC_NotAdminCannotDoThis",
      "VQAlert_UpdateOK", "VQ_BusinessCard", "VQRed_whoGet", "VQLink", "VQGraphic", "VQ_Image",
      "emojiVC_Emoji", "VQ_Voice", "VQ_Location", "VQ_Video", "VQAudio", "VQ_Card", "VQ_RED",
      "VQMessageObject_UpdateRoomName", "VQMessageObject_UpdateNickName", "VQ_DissolutionGroup",
      "VQMessage_delRoom", "VQMessageObject_GroupChat", "VQMessageObject_InterFriend",
      "VQMessageObject_OutGroupChat", "VQ_OutOfTheGroup", "VQMessageObject_KickOut",
      "VQMessageObject_AddNewAdv", "VQMessageObject_Yes", "VQMessageObject_CancelGag",
      "VQMessageObject_SetGagWithTime", "VQSettingVC_Set", "VQMessage_admin", "CANCEL_ADMINISTRATOR",
      "Enter_LiveRoom", "VQ_Enable", "VQ_RoomReadMode", "VQ_Disable", "VQMessageObject_ShieldMessage",
      "VQMessageObject_AddBlack", "VQMessageObject_NotFriend", "VQMessageObject_FollowHim",
      "VQMessageObject_ReceMessage", "VQMessageObject_BeFriendAndChat", "VQMessage_fileUpload",
      "VQMessage_fileDelete", "VQMessage_fileDownload", "VQSip_invite", "VQSip_Audiocall",
      "VQSip_Videocall", "VQSip_ready", "VQSip_Accepted", "VQSip_noanswer", "VQSip_Canceled",
      "VQSip_finished", "VQSip_timeLenth", "VQ_second", "VQ_Month", "VQ_Day1", "TimeUtil_Utill",
      "VQ_Before", "VQ_Min", "YESTERDAY", "BEFORE_YESTERDAY", "TimeUtil_Sun", "TimeUtil_Mon",
      "TimeUtil_Tue", "TimeUtil_Wed", "TimeUtil_Thu", "TimeUtil_Fri", "TimeUtil_Sat",
      "VQ_NetWorkError", "VQ_WithdrawFailed", "VQ_AlreadyWithdraw", "VQ_OnLine", "VQ_OffLine",
      "VQMeeting_numberNULL", "VQChatVC_TimeLess", "VQChatVC_GagTime"};
  // Pins the length of the list: adding or dropping a key means changing this number too, or the
  // file does not compile.
  static_assert(sizeof(keys) / sizeof(keys[0]) == 138);
  // The room-control texts take the actor as their one argument; every other text is plain.
  const QStringList formats{"VQ_DissolutionGroup", "VQ_OutOfTheGroup"};

  const QString path = VQConstant::defaultDatabasePath();
  ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
  for (const char* language : {"zh", "big5", "en", "malay", "th"}) {
    setLocalLanguage(QString::fromLatin1(language));
    VQConstant constant(path);
    ASSERT_EQ(constant.sysLanguage(), language);
    for (const char* key : keys) {
      SCOPED_TRACE(std::string(language) + " " + key);
      // This must come before the text checks: a missing key yields the key plus a suffix, which
      // is not empty and has no "%", so it would pass for a plain text. Null texts are not in
      // localized(), so they fail here as well.
      ASSERT_TRUE(constant.localized().contains(key));
      const QString text = constant.LocalizedWithStr(key);
      EXPECT_FALSE(text.trimmed().isEmpty());
      EXPECT_EQ(text.count("%@"), formats.contains(key) ? 1 : 0);
      // Each "%" must belong to a "%@". A stray "%d" would give 1 against 0 and fail, while a text
      // with one "%@" gives 1 against 1.
      EXPECT_EQ(text.count('%'), text.count("%@"));
    }
  }
}
