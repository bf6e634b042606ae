// A second client for the call tests: the real XMPP session, store, call coordinator and call
// panels, signed in as another user in a process of its own (the session is one per process). It
// is driven line by line on stdin and says what happens on stdout:
//
//   READY                  signed in
//   PANEL <type> <from>    an incoming panel is up
//   CLOSED <type>          an incoming panel went away
//   OPEN <url>             a meeting page was opened
//   MSG <type> <from>      a message was announced
//   ROW <type> <timeLen> <content>, then END     answer to ROWS <peer>
//
// Commands: ADVANCE <ms> (its timers run on a manual clock), ACCEPT, DECLINE (the newest panel),
// ROWS <peer>, QUIT.

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <iostream>

#include <memory>

#include "VQAcceptCallViewController.h"
#include "VQCredentialStore.h"
#include "VQLog.h"
#include "VQMainViewHost.h"
#include "VQOneTimeAllocations.h"
#include "VQMeetingObject.h"
#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
void say(const QString& line) {
  std::cout << line.toStdString() << std::endl;
}

class PageCatcher : public QObject {
  Q_OBJECT
 public slots:
  void open(const QUrl& url) { say(QStringLiteral("OPEN ") + url.toString()); }
};
}  // namespace

int main(int argc, char** argv) {
  // The platform integration and its screens, made with the application, live until exit.
  auto platformSetUp = std::make_unique<VQOneTimeAllocations>();
  QApplication app(argc, argv);
  platformSetUp.reset();
  QCommandLineParser args;
  for (const char* name : {"data", "user", "nickname", "password", "domain", "host", "port", "ca", "meeting"})
    args.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  args.process(app);
  // Its own folders: its own defaults, database and files.
  const QString data = args.value(QStringLiteral("data"));
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
    qputenv(v, (data + QLatin1Char('/') + QString::fromLatin1(v)).toUtf8());
  QApplication::setOrganizationName(QStringLiteral("vqchat"));
  QApplication::setApplicationName(QStringLiteral("vqchat"));
  VQLog::install();

  VQManualScheduler scheduler;
  VQScheduler::setCurrent(&scheduler);
  VQMemoryCredentialStore credentials;
  VQCredentialStore::setCurrent(&credentials);
  credentials.writeItem(VQServer::kMyUserPassword, args.value(QStringLiteral("password")));
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQDefaultsKey::myUserId, args.value(QStringLiteral("user")));
  defaults.setObject(VQDefaultsKey::myUserNickname, args.value(QStringLiteral("nickname")));
  defaults.setObject(VQXmppSettingsKey::port, args.value(QStringLiteral("port")).toInt());
  defaults.setObject(VQXmppSettingsKey::caCertificates, args.value(QStringLiteral("ca")));
  versionManage config;
  versionManage::setCurrent(&config);
  config.setXMPPDomain(args.value(QStringLiteral("domain")));
  config.setXMPPHost(args.value(QStringLiteral("host")));
  config.setJitsiServer(args.value(QStringLiteral("meeting")));

  PageCatcher pages;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &pages, "open");
  QWidget mainView;
  mainView.resize(900, 640);
  mainView.show();
  VQMainViewHost::Fixed host(&mainView);
  VQMainViewHost::setCurrent(&host);
  VQMeetingObject meeting;
  QObject::connect(&meeting, &VQMeetingObject::incomingPanelShown, [](VQAcceptCallViewController* panel) {
    say(QStringLiteral("PANEL %1 %2").arg(panel->type()).arg(panel->toUserId()));
    const int type = panel->type();
    QObject::connect(panel, &QObject::destroyed, [type] { say(QStringLiteral("CLOSED %1").arg(type)); });
  });

  QObject watcher;
  VQNotificationCenter::defaultCenter().addObserver(&watcher, VQNote::xmppNewMsgNotifaction, [](const VQNotification& n) {
    if (const auto m = n.objectAs<std::shared_ptr<VQMessageObject>>())
      say(QStringLiteral("MSG %1 %2").arg(m->type()).arg(m->fromUserId()));
  });

  VQXMPP& session = VQXMPP::sharedInstance();
  bool announced = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!announced && session.isLogined() == VQLoginStateOnline) {
      announced = true;
      say(QStringLiteral("READY"));
    }
  });
  poll.start(20);
  session.login();

  QSocketNotifier input(fileno(stdin), QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    std::string raw;
    if (!std::getline(std::cin, raw)) {
      app.quit();
      return;
    }
    const QStringList words = QString::fromStdString(raw).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString command = words.front();
    const auto panels = meeting.incomingPanels();
    if (command == QLatin1String("ADVANCE") && words.size() == 2) {
      scheduler.advance(words[1].toInt());
    } else if (command == QLatin1String("ACCEPT") && !panels.isEmpty()) {
      panels.back()->acceptBtnAction();
    } else if (command == QLatin1String("DECLINE") && !panels.isEmpty()) {
      panels.back()->cancelBtnAction();
    } else if (command == QLatin1String("ROWS") && words.size() == 2) {
      for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(words[1], 0))
        say(QStringLiteral("ROW %1 %2 %3").arg(m->type()).arg(m->timeLen().value_or(-1)).arg(m->content()));
      say(QStringLiteral("END"));
    } else if (command == QLatin1String("QUIT")) {
      session.disconnect();
      app.quit();
      return;
    }
    say(QStringLiteral("DONE ") + command);
  });
  return app.exec();
}

#include "CallPeer.moc"
