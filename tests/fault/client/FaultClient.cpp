// vqfault-client: one signed-in client of ours in its own process, for the fault soak. The test
// starts two of them (and kills and restarts one), each with its own profile folder, and drives
// them through lines on standard input; they answer on standard output.
//
//   vqfault-client --profile DIR --user ID --password PW --domain D --host H --port P --ca FILE
//                  [--ping SECONDS] [--time-scale N]
//
// The session runs on real timers, every one of them N times shorter (the login retry, the resend
// check, the keep-alive), so that a soak of many faults takes minutes.
//
// Commands:                     Answers:
//   send PEER ID TEXT             stored ID        (stored as the chat window stores it, then sent)
//   resend PEER ID                resent ID        (the chat pane's resend of a failed or stuck
//                                 or kept ID        message; any other is kept as it is)
//   report PEER                   row ID FROM ISSEND ... then end   (every row of that conversation)
//   quit                          (exits 0)
// Unasked: ready, online, offline, delivered ID, failed ID.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "VQClock.h"
#include "VQCredentialStore.h"
#include "VQLog.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQMessageSender.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
void say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

// Real timers, every duration divided by the scale.
class ScaledScheduler : public VQScheduler {
 public:
  explicit ScaledScheduler(int scale) : scale_(scale < 1 ? 1 : scale) {}
  TaskId schedule(int ms, std::function<void()> task, QObject* context) override {
    return timers_.schedule(ms / scale_, std::move(task), context);
  }
  void cancel(TaskId id) override { timers_.cancel(id); }
  bool isPending(TaskId id) const override { return timers_.isPending(id); }
  bool reschedule(TaskId id, int ms) override { return timers_.reschedule(id, ms / scale_); }

 private:
  int scale_;
  VQTimerScheduler timers_;
};

// The profile's XDG folders, set before anything asks Qt where they are.
void useProfile(const QString& folder) {
  for (const char* name : {"data", "config", "cache"}) {
    const QString dir = folder + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(dir);
    qputenv((QByteArray("XDG_") + QByteArray(name).toUpper() + "_HOME").constData(), dir.toLocal8Bit());
  }
}

QString profileArgument(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], "--profile") == 0) return QString::fromLocal8Bit(argv[i + 1]);
  return QString();
}

VQMessagePtr stored(const QString& peer, const QString& id) { return VQMessageDispatcher::findMessageWithUserId(peer, id); }

void command(const QString& line) {
  const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString verb = words.value(0);
  VQXMPP& session = VQXMPP::sharedInstance();
  const QString me = VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId);
  if (verb == QLatin1String("send") && words.size() >= 4) {
    auto m = std::make_shared<VQMessageObject>();
    m->setMessageId(words.at(2));
    m->setType(VQMessageType::kText);
    m->setFromUserId(me);
    m->setToUserId(words.at(1));
    m->setContent(words.mid(3).join(QLatin1Char(' ')));
    m->setTimeSend(VQClock::nowSeconds());
    m->setIsSend(VQSendState::kSending);
    m->setIsRead(false);
    if (!m->insert()) {
      say(QStringLiteral("refused ") + m->messageId());
      return;
    }
    say(QStringLiteral("stored ") + m->messageId());
    session.sendMessage(m, QString());
  } else if (verb == QLatin1String("resend") && words.size() >= 3) {
    if (const VQMessagePtr m = stored(words.at(1), words.at(2))) {
      // As the failed icon of the chat pane: only a failed or stuck message goes out again.
      if (!VQMessageSender::mayResend(*m)) {
        say(QStringLiteral("kept ") + m->messageId());
        return;
      }
      // A resent message is a new record for the session: the count of resends starts again.
      m->setSendCount(0);
      m->updateIsSend(VQSendState::kSending);
      say(QStringLiteral("resent ") + m->messageId());
      session.sendMessage(m, QString());
    } else {
      say(QStringLiteral("unknown ") + words.at(2));
    }
  } else if (verb == QLatin1String("report") && words.size() >= 2) {
    const auto rows = VQSql::query(VQUserDb::currentDb(), QStringLiteral("SELECT messageId, fromUserId, isSend FROM %1")
                                                              .arg(VQSql::quoted(QStringLiteral("msg_") + words.at(1))));
    if (rows)
      for (const QVariantMap& r : *rows)
        say(QStringLiteral("row %1 %2 %3")
                .arg(r.value("messageId").toString(), r.value("fromUserId").toString(), r.value("isSend").toString()));
    say(QStringLiteral("end"));
  } else if (verb == QLatin1String("quit")) {
    QCoreApplication::quit();
  } else {
    say(QStringLiteral("what? ") + line);
  }
}
}  // namespace

int main(int argc, char** argv) {
  useProfile(profileArgument(argc, argv));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setOrganizationName(QStringLiteral("vqchat"));
  QCoreApplication::setApplicationName(QStringLiteral("vqchat"));
  QCoreApplication app(argc, argv);
  VQLog::install();

  QCommandLineParser parser;
  const QCommandLineOption profile("profile", "Profile folder.", "dir");
  const QCommandLineOption user("user", "User id.", "id");
  const QCommandLineOption password("password", "Sign-in password.", "text");
  const QCommandLineOption domain("domain", "XMPP domain.", "name");
  const QCommandLineOption host("host", "XMPP host (the certificate's name).", "name");
  const QCommandLineOption port("port", "XMPP port.", "number");
  const QCommandLineOption ca("ca", "CA certificates to trust (PEM).", "file");
  const QCommandLineOption ping("ping", "Keep-alive interval in seconds.", "seconds", "20");
  const QCommandLineOption scale("time-scale", "Divide every timer by this.", "n", "1");
  parser.addOptions({profile, user, password, domain, host, port, ca, ping, scale});
  parser.process(app);

  ScaledScheduler scheduler(parser.value(scale).toInt());
  VQScheduler::setCurrent(&scheduler);
  VQMemoryCredentialStore credentials;
  credentials.writeItem(VQServer::kMyUserPassword, parser.value(password));
  VQCredentialStore::setCurrent(&credentials);

  versionManage& config = versionManage::current();
  config.setXMPPDomain(parser.value(domain));
  config.setXMPPHost(parser.value(host));
  config.setXMPPPingTime(parser.value(ping).toInt());
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQDefaultsKey::myUserId, parser.value(user));
  defaults.setObject(VQXmppSettingsKey::port, parser.value(port).toInt());
  defaults.setObject(VQXmppSettingsKey::caCertificates, parser.value(ca));

  QObject observer;
  VQNotificationCenter& center = VQNotificationCenter::defaultCenter();
  int lastState = VQLoginStateOffline;
  center.addObserver(&observer, VQNote::xmppLoginNotifaction, [&lastState](const VQNotification&) {
    const int state = VQXMPP::sharedInstance().isLogined();
    if (state == lastState || state == VQLoginStateConnecting) return;
    lastState = state;
    say(state == VQLoginStateOnline ? QStringLiteral("online") : QStringLiteral("offline"));
  });
  center.addObserver(&observer, VQNote::xmppReceiptNotifaction, [](const VQNotification& n) {
    if (const auto m = n.objectAs<VQMessagePtr>()) say(QStringLiteral("delivered ") + m->messageId());
  });
  center.addObserver(&observer, VQNote::xmppSendTimeOutNotifaction, [](const VQNotification& n) {
    if (const auto m = n.objectAs<VQMessagePtr>()) say(QStringLiteral("failed ") + m->messageId());
  });

  QByteArray pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&pending, &input] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      // The test is gone: so are we.
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(buffer, int(n));
    int newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromUtf8(pending.left(newline)).trimmed();
      pending.remove(0, newline + 1);
      if (!line.isEmpty()) command(line);
    }
  });

  VQXMPP::sharedInstance().login();
  say(QStringLiteral("ready"));
  const int code = app.exec();
  VQXMPP::sharedInstance().disconnect();
  VQScheduler::setCurrent(nullptr);
  VQCredentialStore::setCurrent(nullptr);
  return code;
}
