/*
 * Checks how versionManage gets its settings: built-in defaults first, then the property list at
 * serverListPath() when the object is built, then the JSON answers handed to didReceive. Each test
 * builds its own object, feeds it text or a file, and reads the result back through the getters.
 * The two files at serverListPath() and messagesPath() are state on disk that outlives an object,
 * so what one test leaves there can reach the next. That is why the server list is removed again
 * after use.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include "VQPaths.h"
#include "VQPropertyList.h"
#include "versionManage.h"

namespace {
// Malformed text gives an empty object rather than an error, so a typing slip in a literal shows
// up as an answer with no fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// Opening with WriteOnly truncates, so each call replaces the previous list. The bytes reach the
// disk when f is destroyed on return. A failed assertion here leaves only this helper, not the
// test that called it.
void writeServerList(const QByteArray& body) {
  QDir().mkpath(VQPaths::documents());
  QFile f(versionManage::serverListPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
}

// Leaves the plist element open: each case appends its own value and the closing tag.
const QByteArray kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">";
}  // namespace

TEST(Configuration, DefaultsAreHttpsBaseAddressesEndingInSlash) {
  versionManage c;
  // The final slash matters because request addresses are made by plain joining, as in apiUrl() +
  // "user/get".
  for (const QString& url : {c.apiUrl(), c.uploadUrl(), c.downloadAvatarUrl(), c.downloadUrl(), c.meetingHost(),
                             c.jitsiServer()}) {
    EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
    EXPECT_TRUE(url.endsWith("/")) << url.toStdString();
  }
  EXPECT_TRUE(c.website().startsWith("https://"));
  EXPECT_EQ(c.XMPPHost(), c.XMPPDomain());
  // The XMPP domain is a bare host name, so it must carry no scheme, unlike the addresses above.
  EXPECT_FALSE(c.XMPPDomain().contains("://"));
  EXPECT_EQ(c.XMPPPingTime(), 0);
  EXPECT_FALSE(c.isCanChange());
  EXPECT_TRUE(c.message().isEmpty());
}

TEST(Configuration, ServerListFirstElementOverridesTheApiAddressOnly) {
  // Only an array with a first element changes the address. An empty array, text that does not
  // parse and a dictionary at the top level each fall back to the default.
  struct Case {
    const char* name;
    QByteArray body;
    QString api;
  } cases[] = {
      {"first element", kPlistHead + "<array><string>http://127.0.0.1:9/api/</string><string>x</string></array></plist>",
       "http://127.0.0.1:9/api/"},
      {"empty array", kPlistHead + "<array/></plist>", VQServiceDefaults::apiUrl},
      {"not a property list", "garbage", VQServiceDefaults::apiUrl},
      {"a dictionary", kPlistHead + "<dict><key>a</key><string>b</string></dict></plist>", VQServiceDefaults::apiUrl},
  };
  for (const auto& c : cases) {
    writeServerList(c.body);
    // Built after the file is written, because the list is picked up without any further call.
    versionManage config;
    EXPECT_EQ(config.apiUrl(), c.api) << c.name;
    EXPECT_EQ(config.uploadUrl(), VQServiceDefaults::uploadUrl) << c.name;
  }
  // Other tests expect the default API address from a new object, so the list must not stay
  // behind. The next line also covers the case of no file at all.
  QFile::remove(versionManage::serverListPath());
  EXPECT_EQ(versionManage().apiUrl(), VQServiceDefaults::apiUrl);
}

TEST(Configuration, AnswerFieldsTable) {
  versionManage c;
  // Mixes numbers, texts, booleans and null on purpose, since each getter has a fixed type
  // whatever kind the answer used. The unknown key must pass without effect.
  c.didReceive(json(R"({
    "displayRedPacket": 1,
    "ios": {"version": "2.0.1", "versionRemark": "r", "disableVersion": "1.0", "message": ""},
    "money": {"audioMeeting": 3, "videoMeeting": "7 coins", "intro": "x", "login": 2.9, "share": true,
              "videoMaxLen": "-20", "audioMaxLen": null, "isCanChange": "yes"},
    "ftpHost": "ftp.host", "ftpUsername": "u", "ftpPassword": "p", "backUrl": "https://b/", "buyUrl": "https://bu/",
    "helpUrl": "https://h/", "softUrl": "https://s/", "shareUrl": "https://sh/",
    "apiUrl": "https://api2/", "uploadUrl": "https://up2/", "downloadUrl": "https://dl2/",
    "downloadAvatarUrl": "https://av2/", "XMPPDomain": "d2", "XMPPHost": "h2", "meetingHost": "https://m2/",
    "website": "https://w2/", "jitsiServer": "https://j2/", "xmppPingTime": "45s", "unknownKey": 5})"));
  EXPECT_EQ(c.isShowRedPacket(), "1");
  EXPECT_EQ(c.theNewVersion(), "2.0.1");
  EXPECT_EQ(c.versionRemark(), "r");
  EXPECT_EQ(c.disableVersion(), "1.0");
  // Amounts become whole numbers: "7 coins" gives its leading 7, "x" gives 0, 2.9 is cut to 2
  // rather than rounded to 3, true gives 1, "-20" keeps its sign and null gives 0.
  EXPECT_EQ(c.money_audioMeeting(), 3);
  EXPECT_EQ(c.money_videoMeeting(), 7);
  EXPECT_EQ(c.money_intro(), 0);
  EXPECT_EQ(c.money_login(), 2);
  EXPECT_EQ(c.money_share(), 1);
  EXPECT_EQ(c.videoMaxLen(), -20);
  EXPECT_EQ(c.audioMaxLen(), 0);
  EXPECT_TRUE(c.isCanChange());
  EXPECT_EQ(c.ftpHost(), "ftp.host");
  EXPECT_EQ(c.ftpUsername(), "u");
  EXPECT_EQ(c.ftpPassword(), "p");
  EXPECT_EQ(c.backUrl(), "https://b/");
  EXPECT_EQ(c.buyUrl(), "https://bu/");
  EXPECT_EQ(c.helpUrl(), "https://h/");
  EXPECT_EQ(c.softUrl(), "https://s/");
  EXPECT_EQ(c.shareUrl(), "https://sh/");
  EXPECT_EQ(c.apiUrl(), "https://api2/");
  EXPECT_EQ(c.uploadUrl(), "https://up2/");
  EXPECT_EQ(c.downloadUrl(), "https://dl2/");
  EXPECT_EQ(c.downloadAvatarUrl(), "https://av2/");
  EXPECT_EQ(c.XMPPDomain(), "d2");
  EXPECT_EQ(c.XMPPHost(), "h2");
  EXPECT_EQ(c.meetingHost(), "https://m2/");
  EXPECT_EQ(c.website(), "https://w2/");
  EXPECT_EQ(c.jitsiServer(), "https://j2/");
  // Read like the amounts: the digits of "45s" count and the unit is dropped.
  EXPECT_EQ(c.XMPPPingTime(), 45);
}

TEST(Configuration, LaterAnswerKeepsWhatItOmitsAndClearsTheIosMembers) {
  versionManage c;
  c.didReceive(json(R"({"XMPPDomain": "d1", "XMPPHost": "h1", "xmppPingTime": 30,
                        "ios": {"version": "9", "message": "hello"}, "money": {"audioMeeting": 5}})"));
  // Top-level fields are merged into what the first answer set, while the members of "ios" and
  // "money" are replaced as a group. XMPPHost therefore stays "h1", but version "9" and
  // audioMeeting 5 are lost.
  c.didReceive(json(R"({"XMPPDomain": "d2", "apiUrl": 5, "uploadUrl": null, "ios": {}})"));
  EXPECT_EQ(c.XMPPDomain(), "d2");
  EXPECT_EQ(c.XMPPHost(), "h1");
  EXPECT_EQ(c.XMPPPingTime(), 30);
  EXPECT_EQ(c.apiUrl(), VQServiceDefaults::apiUrl);      // not a text: kept
  EXPECT_EQ(c.uploadUrl(), VQServiceDefaults::uploadUrl);  // null: kept
  EXPECT_TRUE(c.theNewVersion().isEmpty());
  EXPECT_TRUE(c.message().isEmpty());
  EXPECT_EQ(c.money_audioMeeting(), 0);  // an absent "money" clears its fields
  EXPECT_TRUE(c.isShowRedPacket().isEmpty());
}

TEST(Configuration, WrongKindStopsTheReadingWhereItIsMet) {
  {
    versionManage c;
    // The fields are taken in the order "ios", "money", then the addresses and the ping time. A
    // text where the "money" object belongs ends the reading there, so version "3" stays while the
    // address and the 9 are not applied.
    c.didReceive(json(R"({"ios": {"version": "3", "message": "n1"}, "money": "free", "apiUrl": "https://new/",
                          "xmppPingTime": 9})"));
    EXPECT_EQ(c.theNewVersion(), "3");  // applied before the fault
    EXPECT_EQ(c.apiUrl(), VQServiceDefaults::apiUrl);
    EXPECT_EQ(c.XMPPPingTime(), 0);
    // Holds only if no messages file is on disk when this test begins.
    EXPECT_FALSE(QFile::exists(versionManage::messagesPath()));  // the notice step is skipped too
  }
  {
    versionManage c;
    // Here the fault is in "ios", the first group read, so nothing after it is applied, not even
    // the well-formed "money".
    c.didReceive(json(R"({"ios": [1], "money": {"audioMeeting": 4}, "XMPPHost": "h"})"));
    EXPECT_EQ(c.money_audioMeeting(), 0);
    EXPECT_EQ(c.XMPPHost(), VQServiceDefaults::xmppDomain);
  }
}

TEST(Configuration, AnswerMayNotTurnHttpsIntoPlainHttpExceptOnLoopback) {
  struct Case {
    QString value;
    bool taken;
  } cases[] = {
      {"http://api.evil.example/", false},   {"HTTP://api.evil.example/", false}, {"http://127.0.0.1:8080/", true},
      {"http://127.3.2.1/", true},           {"http://localhost:1/", true},       {"http://[::1]:5/", true},
      {"https://other.example/", true},      {"http://128.0.0.1/", false},         {"http://localhost.evil/", false},
  };
  for (const auto& c : cases) {
    // A new object for each case, because an accepted plain http address changes what the same
    // object takes next.
    versionManage config;
    QJsonObject data;
    data["apiUrl"] = c.value;
    data["jitsiServer"] = c.value;
    config.didReceive(data);
    // No value in the table equals a default, so equality means that the answer was taken.
    EXPECT_EQ(config.apiUrl() == c.value, c.taken) << c.value.toStdString();
    EXPECT_EQ(config.jitsiServer() == c.value, c.taken) << c.value.toStdString();
  }
  // Once on plain http (a loopback test server), another plain http address is taken.
  versionManage config;
  config.didReceive(json(R"({"apiUrl": "http://127.0.0.1:1/"})"));
  config.didReceive(json(R"({"apiUrl": "http://10.0.0.1/"})"));
  EXPECT_EQ(config.apiUrl(), "http://10.0.0.1/");
}

TEST(Configuration, NoticeIsRecordedOnceInTheMessagesFile) {
  versionManage c;
  c.didReceive(json(R"({"ios": {"message": "维护通知"}})"));
  c.didReceive(json(R"({"ios": {"message": "维护通知"}})"));
  c.didReceive(json(R"({"ios": {"message": "second"}})"));
  const auto notices = VQPropertyList::readDictionary(versionManage::messagesPath());
  ASSERT_TRUE(notices.has_value());
  // Three answers leave two entries because the notice text itself is the key; the repeated one
  // falls on the same entry. The count also needs an empty record at the start.
  EXPECT_EQ(notices->size(), 2);
  EXPECT_EQ(notices->value("维护通知").toString(), "1");
  EXPECT_EQ(notices->value("second").toString(), "1");
  EXPECT_TRUE(VQPaths::isInside(versionManage::messagesPath(), VQPaths::home()));
}

TEST(Configuration, UnreadableMessagesFileStartsAFreshRecord) {
  QDir().mkpath(VQPaths::documents());
  QFile f(versionManage::messagesPath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a plist");
  // Closed before didReceive runs, so that the bad content is really on disk when the record is
  // read.
  f.close();
  versionManage c;
  c.didReceive(json(R"({"ios": {"message": "n"}})"));
  const auto notices = VQPropertyList::readDictionary(versionManage::messagesPath());
  ASSERT_TRUE(notices.has_value());
  // The unreadable content is replaced, not kept or reported: the new notice is the sole key.
  EXPECT_EQ(notices->keys(), QStringList{"n"});
}

// The dots go first and the cut to three characters comes after: "10.2.3" becomes "1023" and then
// "102". A shorter result such as "12" is not padded.
TEST(Configuration, GetVersionDropsDotsAndKeepsThreeCharacters) {
  EXPECT_EQ(versionManage::getVersion("1.2.3"), "123");
  EXPECT_EQ(versionManage::getVersion("10.2.3"), "102");
  EXPECT_EQ(versionManage::getVersion("1.2"), "12");
}
