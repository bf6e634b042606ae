/*
 * Checks the platform helpers with small tables and with the process environment: where folders
 * lie, which names may become a path component, how settings read back and what is masked in log
 * lines. The path and settings tests compare with XDG_DATA_HOME and XDG_CONFIG_HOME, so both must
 * be set before the tests start.
 */
#include <gtest/gtest.h>

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "VQLog.h"
#include "VQPaths.h"
#include "VQUserDefaults.h"

TEST(Paths, HomeIsTheApplicationsDataFolderInsideTheTestsXdgHome) {
  const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  EXPECT_TRUE(VQPaths::home().startsWith(data + "/"));
  EXPECT_EQ(VQPaths::documents(), VQPaths::home() + "/Documents");
  EXPECT_EQ(VQPaths::tmp(), VQPaths::home() + "/tmp");
  EXPECT_FALSE(VQPaths::documents().startsWith(QDir::homePath() + "/Documents"));
}

TEST(Paths, SafeComponentTable) {
  // Three dots are an ordinary name, unlike one or two. The zero character is put in through
  // QChar, since a plain literal would end there.
  struct Case { QString text; bool safe; } cases[] = {
      {"10001", true}, {"ab-cd_ef", true}, {"", false}, {".", false}, {"..", false},
      {"a/b", false}, {"../x", false}, {"a\\b", false}, {QString("a") + QChar(0) + "b", false}, {"...", true},
  };
  for (const auto& c : cases) EXPECT_EQ(VQPaths::isSafeComponent(c.text), c.safe) << c.text.toStdString();
}

TEST(Paths, PictureDialogsStartInThePicturesFolderWhenItExistsElseAtHome) {
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  // HOME now names an empty folder, so the first answer is that folder. After Pictures is made in
  // it the same call gives the subfolder, so the folder is looked for anew at each call.
  qputenv("HOME", home.path().toLocal8Bit());
  EXPECT_EQ(VQPaths::picturesOrHome(), home.path());
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
  EXPECT_EQ(VQPaths::picturesOrHome(), home.path() + QStringLiteral("/Pictures"));
  qputenv("HOME", oldHome);
}

TEST(Paths, InsideChecksCleanedPaths) {
  EXPECT_TRUE(VQPaths::isInside("/a/b/c", "/a/b"));
  EXPECT_TRUE(VQPaths::isInside("/a/b", "/a/b"));
  EXPECT_FALSE(VQPaths::isInside("/a/b/../c", "/a/b"));
  // "/a/bc" begins with the text "/a/b" but is its sibling, so comparing plain prefixes would be
  // wrong.
  EXPECT_FALSE(VQPaths::isInside("/a/bc", "/a/b"));
  EXPECT_FALSE(VQPaths::isInside("/a", "/"));
}

TEST(UserDefaults, ValuesPersistInTheTestsConfigFolder) {
  auto& d = VQUserDefaults::standard();
  // A key without a value reads as a null string, which presumes that no earlier run left one in
  // this config folder.
  EXPECT_TRUE(d.stringForKey(VQDefaultsKey::myUserId).isNull());
  d.setObject(VQDefaultsKey::myUserId, "10086");
  d.setObject(VQDefaultsKey::isEncrypt, true);
  d.synchronize();
  EXPECT_EQ(d.stringForKey(VQDefaultsKey::myUserId), "10086");
  EXPECT_TRUE(d.boolForKey(VQDefaultsKey::isEncrypt));
  EXPECT_EQ(d.integerForKey(VQDefaultsKey::myUserId), 10086);
  const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  EXPECT_TRUE(d.filePath().startsWith(config + "/"));
  EXPECT_TRUE(QFile::exists(d.filePath()));
  d.removeObjectForKey(VQDefaultsKey::myUserId);
  EXPECT_FALSE(d.contains(VQDefaultsKey::myUserId));
}

TEST(Log, MaskSecretsTable) {
  // A masked JSON number becomes a quoted string, which keeps the JSON valid. After "password= "
  // one word is masked and the tail stays.
  struct Case { QString in, out; } cases[] = {
      {"telephone=abc&password=5f4dcc3b&access_token=tok123", "telephone=abc&password=******&access_token=******"},
      {R"({"access_token":"tok","userId":1})", R"({"access_token":"******","userId":1})"},
      {R"({"password": 12345})", R"({"password": "******"})"},
      {"nothing secret here", "nothing secret here"},
      {"password:secret", "password:******"},
      {"password= secret tail", "password= ****** tail"},
      {"login password: hunter2", "login password: ******"},
  };
  for (const auto& c : cases) EXPECT_EQ(VQLog::maskSecrets(c.in), c.out) << c.in.toStdString();
}

TEST(Log, TheHandlerMasksEveryLineBeforeAnyoneSeesIt) {
  QStringList lines;
  VQLog::setSink([&](const QString& l) { lines << l; });
  // The password holds a space, so in a query the mask has to run on to the next "&".
  qInfo().noquote() << "urlStr = http://h/user/login?&password=pass word&access_token=tok&areaCode=86";
  qWarning().noquote() << R"(answer {"access_token":"tok-2"})";
  VQLog::setSink(nullptr);
  EXPECT_EQ(lines, QStringList({"urlStr = http://h/user/login?&password=******&access_token=******&areaCode=86",
                                R"(answer {"access_token":"******"})"}));
}

TEST(Log, SinkSeesEveryLine) {
  QStringList lines;
  VQLog::setSink([&](const QString& l) { lines << l; });
  qInfo() << "hello";
  qWarning() << "warn";
  EXPECT_EQ(lines.size(), 2);
}
