// vqchat-services: the service stack of the tests, run as its own process for the demo. It starts
// a private Prosody and the fake HTTP API on loopback, seeds three demo users who are friends and
// one group, prints where the client should point, and stops both on Ctrl-C or SIGTERM.

#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "ServiceStack.h"

namespace {
// Index 1 is written by the signal handler and index 0 is watched by the event loop. The pair is
// global because a handler receives nothing but the signal number. Both ends stay -1 until
// quitOnSignals() opens them.
int signalPipe[2] = {-1, -1};

// Turns a signal into readable data on the socket pair, so that quitting happens in ordinary event
// loop code and not inside the handler.
void onSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Opens the socket pair before installing the handlers, so onSignal() always has a valid
// descriptor to write to. Returns false as soon as one of the system calls fails. The notifier is
// a child of app and is deleted with it.
bool quitOnSignals(QCoreApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte;
    // The byte's value is ignored. Reading it empties the socket, which would otherwise stay
    // readable and keep triggering the notifier.
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
    app.quit();
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // System calls interrupted by these signals are resumed where the system allows it, instead of
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// A plain coloured square as the user's avatar, so the demo shows pictures.
QByteArray avatarJpeg(const QColor& color) {
  // RGB32 has no transparency, which suits JPEG, a format without an alpha channel.
  QImage image(160, 160, QImage::Format_RGB32);
  image.fill(color);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 85);
  return jpeg;
}

// Ties an account to the colour of its avatar. The colour is used only to draw the picture.
struct DemoUser {
  FakeUser user;
  QColor color;
};

// Flushes after every line because stdout is fully buffered when it goes to a pipe or file, and a
// reader there would otherwise wait for the addresses.
void print(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vqchat-services"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Runs Prosody and the fake VQ Chat API for the demo."));
  parser.addHelpOption();
  const QCommandLineOption apiPort(QStringLiteral("api-port"), QStringLiteral("Port of the fake API (0: any free one)."),
                                   QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption xmppPort(QStringLiteral("xmpp-port"), QStringLiteral("Port of Prosody (0: any free one)."),
                                    QStringLiteral("port"), QStringLiteral("0"));
  const QCommandLineOption folder(QStringLiteral("folder"),
                                  QStringLiteral("Keep Prosody's files (certificates, accounts, rooms) here "
                                                 "instead of a temporary folder."),
                                  QStringLiteral("dir"));
  const QCommandLineOption info(QStringLiteral("info"),
                                QStringLiteral("Also write the addresses and accounts as JSON to this file."),
                                QStringLiteral("file"));
  parser.addOptions({apiPort, xmppPort, folder, info});
  // Prints the help or a parse error and exits the process by itself, so the code below sees only
  // valid options.
  parser.process(app);

  ProsodyFixture::Options options;
  options.folder = parser.value(folder);
  options.port = quint16(parser.value(xmppPort).toUInt());
  // Declared after app, so it is destroyed first, while the application object still exists.
  ServiceStack stack(options);
  // The handlers go in before anything is started, so Ctrl-C during startup does not simply kill
  // this process. If they cannot be installed, start() is not called.
  if (!quitOnSignals(app) || !stack.start(quint16(parser.value(apiPort).toUInt()))) {
    std::fprintf(stderr, "vqchat-services: %s\n", qPrintable(stack.errorString()));
    return 1;
  }

  const QList<DemoUser> users = {
      {FakeUser(100001, QStringLiteral("13800000001"), QStringLiteral("demo123"), QStringLiteral("Alice")), QColor(0xe5, 0x73, 0x73)},
      {FakeUser(100002, QStringLiteral("13800000002"), QStringLiteral("demo123"), QStringLiteral("Bob")), QColor(0x64, 0xb5, 0xf6)},
      {FakeUser(100003, QStringLiteral("13800000003"), QStringLiteral("demo123"), QStringLiteral("Carol")), QColor(0x81, 0xc7, 0x84)},
  };
  for (const DemoUser& demo : users) {
    if (!stack.addUser(demo.user)) {
      std::fprintf(stderr, "vqchat-services: %s\n", qPrintable(stack.errorString()));
      return 1;
    }
    stack.model().setAvatar(demo.user.userId, avatarJpeg(demo.color));
  }
  // Starting j at i + 1 visits each pair once and never pairs a user with itself: three users give
  // (0,1), (0,2) and (1,2).
  for (int i = 0; i < users.size(); ++i) {
    for (int j = i + 1; j < users.size(); ++j) {
      if (!stack.makeFriends(users[i].user.userId, users[j].user.userId)) {
        std::fprintf(stderr, "vqchat-services: %s\n", qPrintable(stack.errorString()));
        return 1;
      }
    }
  }
  FakeRoom group;
  group.jid = QStringLiteral("d3e0c0aa5a1f4c0b9d6e7f8a9b0c1d2e");
  group.name = QStringLiteral("Demo group");
  group.desc = QStringLiteral("All three demo users");
  group.notice = QStringLiteral("Welcome to the demo group");
  // The first user owns the group, and mid(1) below leaves that user out of the member list, so
  // only the other two are added as members.
  group.ownerId = users.first().user.userId;
  for (const DemoUser& demo : users.mid(1)) {
    FakeMember member;
    member.userId = demo.user.userId;
    group.members << member;
  }
  // An empty result means the room could not be created.
  if (stack.addRoom(group).isEmpty()) {
    std::fprintf(stderr, "vqchat-services: %s\n", qPrintable(stack.errorString()));
    return 1;
  }

  ProsodyFixture& prosody = stack.prosody();
  print(QStringLiteral("VQ Chat demo services are running."));
  print(QStringLiteral("  API address for the client: %1").arg(stack.api().apiUrl()));
  // The port comes from the fixture and not from the options, where 0 stands for any free one. The
  // arguments fill the markers in order: host, port, then domain and room domain together.
  print(QStringLiteral("  XMPP server: %1 port %2, domain %3, rooms at %4")
            .arg(prosody.host()).arg(prosody.port()).arg(prosody.domain(), prosody.mucDomain()));
  print(QStringLiteral("  The XMPP certificate is signed by the demo CA: %1").arg(prosody.caCertificateFile()));
  print(QStringLiteral("  Demo accounts (area code 86, telephone / password):"));
  QJsonArray accounts;
  for (const DemoUser& demo : users) {
    print(QStringLiteral("    %1 / %2  %3 (user %4)")
              .arg(demo.user.telephone, demo.user.password, demo.user.nickname).arg(demo.user.userId));
    accounts.append(QJsonObject{{"userId", demo.user.userId}, {"telephone", demo.user.telephone},
                                {"password", demo.user.password}, {"nickname", demo.user.nickname}});
  }
  print(QStringLiteral("  Group \"%1\" with all three; they are all friends.").arg(group.name));
  print(QStringLiteral("Press Ctrl-C to stop."));

  // Written only after the users, friendships and group exist, so a reader of the new file can use
  // them at once.
  if (parser.isSet(info)) {
    const QJsonObject json{{"apiUrl", stack.api().apiUrl()},     {"xmppHost", prosody.host()},
                           {"xmppAddress", prosody.address()},   {"xmppPort", prosody.port()},
                           {"xmppDomain", prosody.domain()},     {"caCertificate", prosody.caCertificateFile()},
                           {"accounts", accounts},               {"roomJid", stack.roomJidOf(group.jid)},
                           {"pid", QCoreApplication::applicationPid()}, {"prosodyPid", prosody.pid()}};
    // Written aside and renamed into place, so a reader never sees it empty or half written.
    QSaveFile file(parser.value(info));
    // The target is replaced only by commit(). A failure is reported but does not end the program,
    // since the services are already usable without the file.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0 || !file.commit()) {
      std::fprintf(stderr, "vqchat-services: cannot write %s\n", qPrintable(parser.value(info)));
    }
  }

  // Blocks here until the notifier calls quit(); the stack is then stopped before the closing
  // message is printed.
  const int code = app.exec();
  stack.stop();
  print(QStringLiteral("VQ Chat demo services stopped."));
  return code;
}
