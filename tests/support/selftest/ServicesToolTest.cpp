// The demo launcher as its own process: it comes up with its seeded users and goes down cleanly.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "FakeApiModel.h"
#include "StackTemp.h"
#include "StackWait.h"
#include "XmppPeer.h"

TEST(ServicesTool, ServesTheDemoUsersAndStopsBothServicesOnSigterm) {
  auto dir = StackTemp::newDir("servicestool");
  const QString infoFile = dir->filePath("info.json");
  QProcess tool;
  // A failed check must not leave the tool's Prosody running: killing the tool would skip its
  // clean stop, so it is asked to stop the way Ctrl-C asks.
  struct StopTool {
    QProcess& tool;
    ~StopTool() {
      if (tool.state() == QProcess::NotRunning) return;
      tool.terminate();
      if (!tool.waitForFinished(10000)) tool.kill();
    }
  } stopTool{tool};
  tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  tool.start(VQ_SERVICES_TOOL, {"--info", infoFile, "--folder", dir->filePath("prosody")});
  // Under a slow build the tool needs a while; the file is there once it is complete.
  QJsonObject info;
  ASSERT_TRUE(StackWait::until(
      [&] {
        QFile file(infoFile);
        if (file.open(QIODevice::ReadOnly)) info = QJsonDocument::fromJson(file.readAll()).object();
        return !info.isEmpty() || tool.state() == QProcess::NotRunning;
      },
      60000));
  ASSERT_EQ(tool.state(), QProcess::Running);
  EXPECT_TRUE(info.value("apiUrl").toString().startsWith("http://127.0.0.1:"));
  const QJsonArray accounts = info.value("accounts").toArray();
  ASSERT_EQ(accounts.size(), 3);
  EXPECT_TRUE(tool.readAllStandardOutput().contains(info.value("apiUrl").toString().toUtf8()));

  // A demo user signs in with the MD5 of the printed password and finds the group.
  XmppPeer::Options options;
  options.user = QString::number(accounts.at(0).toObject().value("userId").toInt());
  options.domain = info.value("xmppDomain").toString();
  options.password = FakeApiModel::md5Hex(accounts.at(0).toObject().value("password").toString());
  options.address = info.value("xmppAddress").toString();
  options.port = quint16(info.value("xmppPort").toInt());
  options.peerName = info.value("xmppHost").toString();
  options.caCertificates = QSslCertificate::fromPath(info.value("caCertificate").toString());
  {
    XmppPeer alice(options);
    ASSERT_TRUE(alice.signIn()) << alice.errorString().toStdString();
    ASSERT_TRUE(alice.joinRoom(info.value("roomJid").toString(), options.user));
    for (const QXmppPresence& p : alice.presences()) EXPECT_FALSE(p.mucStatusCodes().contains(201));
  }

  const auto prosodyPid = pid_t(info.value("prosodyPid").toVariant().toLongLong());
  ASSERT_GT(prosodyPid, 0);
  tool.terminate();
  ASSERT_TRUE(tool.waitForFinished(10000));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
  EXPECT_NE(::kill(prosodyPid, 0), 0);
}
