// Calls between two signed-in clients on a private Prosody: this process is the caller A, with the
// real session, store, coordinator and panels; the callee B is the same code in a process of its
// own (tests/media/peer). Meeting pages are caught where the desktop would open them
// (QDesktopServices' URL handler). Timers on both sides run on manual schedulers.

#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ProsodyFixture.h"
#include "VQAcceptCallViewController.h"
#include "VQAskCallViewController.h"
#include "VQConstant.h"
#include "VQCredentialStore.h"
#include "VQMainViewHost.h"
#include "VQMeetingObject.h"
#include "VQMessageObject.h"
#include "VQOverlayHost.h"
#include "VQResetHooks.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "XmppPeer.h"
#include "md5.h"
#include "versionManage.h"

namespace {
class PageCatcher : public QObject {
  Q_OBJECT
 public slots:
  // QDesktopServices calls this by its name through the meta-object system, so it has to stay a
  // slot called "open" that takes one QUrl.
  void open(const QUrl& url) { opened.append(url); }

 public:
  QList<QUrl> opened;
};

class CallsEndToEndTest : public ::testing::Test {
 protected:
  static inline const QString kA = QStringLiteral("100001");
  static inline const QString kB = QStringLiteral("100002");
  static inline const QString kC = QStringLiteral("100003");
  static inline const QString kBase = QStringLiteral("https://meet.test/");

  void SetUp() override {
    // The scheduler and the credential store are in place before the coordinator is created and
    // the session logs in, so neither starts on other ones.
    VQScheduler::setCurrent(&scheduler);
    VQCredentialStore::setCurrent(&credentials);
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    // The server holds the md5 of the password. The credential store below and B's command line
    // get the plain word, while an XmppPeer, which signs in by itself, is given the digest.
    for (const QString& id : {kA, kB, kC}) ASSERT_TRUE(prosody.registerUser(id, md5(QStringLiteral("secret"))));
    versionManage::current().setXMPPDomain(prosody.domain());
    versionManage::current().setXMPPHost(prosody.host());
    versionManage::current().setJitsiServer(kBase);
    VQUserDefaults& d = VQUserDefaults::standard();
    d.setObject(VQDefaultsKey::myUserId, kA);
    d.setObject(VQDefaultsKey::myUserNickname, QStringLiteral("Alice"));
    d.setObject(VQXmppSettingsKey::port, prosody.port());
    d.setObject(VQXmppSettingsKey::caCertificates, prosody.caCertificateFile());
    credentials.writeItem(VQServer::kMyUserPassword, QStringLiteral("secret"));
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &pages, "open");
    mainView.resize(900, 640);
    mainView.show();
    VQMainViewHost::setCurrent(&host);
    // Created before login, so that it is already there for the first message the session
    // delivers.
    meeting = std::make_unique<VQMeetingObject>();

    VQXMPP::sharedInstance().login();
    // Waits in real time with the event loop running; the manual scheduler does not move
    // meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([] { return VQXMPP::sharedInstance().isLogined() == VQLoginStateOnline; }, 15000));
    // A failed ASSERT inside startB leaves only that function, but gtest still skips the test body
    // after a fatal failure during SetUp.
    startB();
  }

  void TearDown() override {
    // B gets five seconds to leave by itself before it is killed. Nothing is written when it did
    // not start or has already ended.
    if (b.state() != QProcess::NotRunning) {
      b.write("QUIT\n");
      if (!b.waitForFinished(5000)) b.kill();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    meeting.reset();
    // Panels closed with deleteLater go now, before the host is cleared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VQMainViewHost::setCurrent(nullptr);
    VQSessionControl::setProvider({});
    VQResetHooks::runAll();  // the session goes while this test's scheduler is current
    VQScheduler::setCurrent(nullptr);
  }

  void startB() {
    // A new directory for each test, so B starts without rows from an earlier one. It also
    // receives B's error log.
    bData = std::make_unique<QTemporaryDir>();
    b.setProgram(QStringLiteral(VQ_CALL_PEER));
    b.setArguments({"--data", bData->path(), "--user", kB, "--nickname", "Bob", "--password", "secret", "--domain",
                    prosody.domain(), "--host", prosody.host(), "--port", QString::number(prosody.port()), "--ca",
                    prosody.caCertificateFile(), "--meeting", kBase});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    b.setProcessEnvironment(env);
    // Standard output carries the line protocol that readB parses, so error output must not be
    // mixed into it.
    b.setProcessChannelMode(QProcess::SeparateChannels);
    b.setStandardErrorFile(bData->path() + QStringLiteral("/stderr.log"));
    b.start();
    ASSERT_TRUE(b.waitForStarted(5000));
    ASSERT_TRUE(waitLine(QStringLiteral("READY"), 15000)) << bLog().toStdString();
  }
  // For failure messages: all the lines B has said so far, then the last 3000 bytes of its error
  // log.
  QString bLog() {
    readB();
    QFile f(bData->path() + QStringLiteral("/stderr.log"));
    f.open(QIODevice::ReadOnly);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr ---\n") + QString::fromUtf8(f.readAll().right(3000));
  }
  // Waits for B to say a line that starts with prefix, after the lines already read.
  void readB() {
    // Moves complete lines into `lines` and keeps an unfinished one in `pending` until its newline
    // arrives. A read that ends in the middle of "PANEL 100" therefore cannot produce a shortened
    // line.
    pending += b.readAllStandardOutput();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
      lines << QString::fromUtf8(pending.left(end)).trimmed();
      pending.remove(0, end + 1);
    }
  }
  // A match consumes that line and the ones before it: with the cursor at 3 and a match at index
  // 5, the next search starts at 6. On a timeout the cursor stays where it was, so the lines can
  // still be searched.
  bool waitLine(const QString& prefix, int timeoutMs = 10000) {
    const bool ok = QTest::qWaitFor(
        [&] {
          readB();
          for (int i = cursor; i < lines.size(); ++i)
            if (lines[i].startsWith(prefix)) {
              cursor = i + 1;
              return true;
            }
          return false;
        },
        timeoutMs);
    return ok;
  }
  // Looks only at what has arrived by now and leaves the cursor alone. To show that something did
  // not happen, call it after command(), whose DONE line proves that B has got that far.
  bool saidSinceCursor(const QString& prefix) {
    readB();
    for (int i = cursor; i < lines.size(); ++i)
      if (lines[i].startsWith(prefix)) return true;
    return false;
  }
  // Sends a command and waits until B has carried it out; the lines it said meanwhile stay unread.
  void command(const QString& line) {
    // Counts all DONE lines instead of using waitLine, which would move the cursor past events
    // that the test still wants to check. With two DONE lines before the command, the wait ends at
    // the third.
    auto done = [&] {
      readB();
      return int(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("DONE "); }));
    };
    const int before = done();
    b.write((line + QLatin1Char('\n')).toUtf8());
    b.waitForBytesWritten(2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done() > before; }, 10000)) << line.toStdString();
  }
  // Only lines that arrive after this point are collected, so the rows of an earlier query are not
  // returned again. The cursor does not move.
  QStringList rowsOfB(const QString& peer) {
    const int from = lines.size();
    command(QStringLiteral("ROWS ") + peer);
    QStringList rows;
    for (int i = from; i < lines.size(); ++i)
      if (lines[i].startsWith(QLatin1String("ROW "))) rows << lines[i].mid(4);
    return rows;
  }
  // Gives "type length content", with -1 for a message without a length. This is the same form as
  // B's rows, so a test can hold both sides against one expected string.
  QStringList rowsOfA(const QString& peer) {
    QStringList rows;
    for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer, 0))
      rows << QStringLiteral("%1 %2 %3").arg(m->type()).arg(m->timeLen().value_or(-1)).arg(m->content());
    return rows;
  }
  // The callee and the type are set before the panel goes over the main view. Putting it up is
  // enough to send the ask; the tests make no further call for it.
  VQAskCallViewController* call(int type) {
    auto* panel = new VQAskCallViewController;
    panel->setToUserId(kB);
    panel->setToUserName(QStringLiteral("Bob"));
    panel->setType(type);
    VQOverlayHost::cover(&mainView, panel->view());
    return panel;
  }
  // B hears the ask and, half a second later on its clock, rings.
  void bRings(int type) {
    ASSERT_TRUE(waitLine(QStringLiteral("MSG %1 %2").arg(type).arg(kA))) << bLog().toStdString();
    // B's clock moves only on ADVANCE, so 499 and then 1 pin the panel to exactly 500 ms after the
    // ask, however long the message took to arrive.
    command(QStringLiteral("ADVANCE 499"));
    EXPECT_FALSE(saidSinceCursor(QStringLiteral("PANEL")));
    command(QStringLiteral("ADVANCE 1"));
    ASSERT_TRUE(waitLine(QStringLiteral("PANEL %1 %2").arg(type).arg(kA))) << bLog().toStdString();
  }
  QString aAddress() const { return kA + QLatin1Char('@') + prosody.domain(); }
  // The body of a call message from `from` to A, as its client writes it.
  static QString callBody(const QString& from, int type, const QString& objectId = {}) {
    // The sender named in the body is the caller's choice and need not be the account that sends
    // the stanza, which is what the test with the false caller relies on.
    VQMessageObject m;
    m.setFromUserId(from);
    m.setFromUserName(QStringLiteral("Mallory"));
    m.setToUserId(kA);
    m.setType(type);
    m.setObjectId(objectId);
    // The time has to be current, because an ask that is more than 30 whole seconds old does not
    // ring.
    m.setTimeSend(VQClock::nowSeconds());
    m.setTimeLen(0);
    m.setMsgId();
    return QString::fromUtf8(QJsonDocument(m.toDictionary()).toJson(QJsonDocument::Compact));
  }
  // True once A has handled everything p sent before: A answers a typing notice after the
  // stanzas before it.
  bool settled(XmppPeer& p) {
    const QString id = p.sendChat(aAddress(), QStringLiteral("{\"type\":201,\"fromUserId\":\"%1\"}").arg(p.options().user));
    return p.waitForReceipt(id).has_value();
  }
  static QString noAnswer() { return VQConstant::L(QStringLiteral("VQSip_noanswer")); }
  static QString cancelled(const QString& kind) {
    return VQConstant::L(QStringLiteral("VQSip_Canceled")) + VQConstant::L(kind);
  }

  // Declared first and so destroyed last, after the server, the widgets and the coordinator.
  VQManualScheduler scheduler;
  VQMemoryCredentialStore credentials;
  ProsodyFixture prosody;
  PageCatcher pages;
  QWidget mainView;
  // Holds a pointer to mainView, so it is declared after it and goes before it.
  VQMainViewHost::Fixed host{&mainView};
  std::unique_ptr<VQMeetingObject> meeting;
  QProcess b;
  std::unique_ptr<QTemporaryDir> bData;
  QStringList lines;
  QByteArray pending;
  // Index of the first line in `lines` that waitLine has not consumed yet.
  int cursor = 0;
};
}  // namespace

TEST_F(CallsEndToEndTest, AnAcceptedAudioCallOpensTheSamePageOnBothSides) {
  // A closed panel deletes itself later, so the tests hold it through a QPointer and take null as
  // closed.
  QPointer<VQAskCallViewController> panel = call(100);
  bRings(100);
  command(QStringLiteral("ACCEPT"));
  ASSERT_TRUE(waitLine(QStringLiteral("OPEN "))) << bLog().toStdString();
  // waitLine leaves the cursor just behind its match, so cursor - 1 is the OPEN line; mid(5) cuts
  // off "OPEN ".
  const QString bOpened = lines[cursor - 1].mid(5);
  EXPECT_EQ(bOpened, kBase + kA);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.opened.isEmpty(); }, 10000));
  EXPECT_EQ(pages.opened, QList<QUrl>{QUrl(kBase + kA)});
  EXPECT_TRUE(panel.isNull() || !panel->isUp());
  // Neither the ask nor the accept leaves a row.
  EXPECT_TRUE(rowsOfA(kB).isEmpty());
  EXPECT_TRUE(rowsOfB(kA).isEmpty());
}

TEST_F(CallsEndToEndTest, ADeclinedVideoCallIsStoredAsUnansweredAndClosesBothPanels) {
  QPointer<VQAskCallViewController> panel = call(110);
  bRings(110);
  command(QStringLiteral("DECLINE"));
  ASSERT_TRUE(waitLine(QStringLiteral("CLOSED 110")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull() || !panel->isUp(); }, 10000));
  EXPECT_FALSE(meeting->isMeeting());
  // The answer's type is the ask's plus 3, here 110 and 113. Length 1 marks a call that was not
  // answered, and both sides store the same row.
  EXPECT_EQ(rowsOfA(kB), QStringList{QStringLiteral("113 1 ") + noAnswer()});
  EXPECT_EQ(rowsOfB(kA), QStringList{QStringLiteral("113 1 ") + noAnswer()});
  EXPECT_TRUE(pages.opened.isEmpty());
}

TEST_F(CallsEndToEndTest, ACallThatRingsOutAfterThirtyOneTicksEndsTheSameWay) {
  QPointer<VQAskCallViewController> panel = call(110);
  bRings(110);
  // The panel ticks once a second: 30 ticks leave it ringing, and the next second brings the
  // thirty-first, which closes it.
  command(QStringLiteral("ADVANCE 30000"));
  EXPECT_FALSE(saidSinceCursor(QStringLiteral("CLOSED")));
  command(QStringLiteral("ADVANCE 1000"));
  ASSERT_TRUE(waitLine(QStringLiteral("CLOSED 110")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isNull() || !panel->isUp(); }, 10000));
  EXPECT_EQ(rowsOfA(kB), QStringList{QStringLiteral("113 1 ") + noAnswer()});
}

TEST_F(CallsEndToEndTest, HangingUpWhileItRingsClosesTheCalleesPanelAndStoresTheCancelledRecord) {
  QPointer<VQAskCallViewController> panel = call(100);
  bRings(100);
  QTest::mouseClick(panel->hangupBtn(), Qt::LeftButton);
  ASSERT_TRUE(waitLine(QStringLiteral("CLOSED 100"))) << bLog().toStdString();
  // Length 0 marks a call that the caller cancelled, where a decline or a ring-out gives 1. The
  // text then names the kind of call.
  EXPECT_EQ(rowsOfB(kA), QStringList{QStringLiteral("103 0 ") + cancelled(QStringLiteral("VQSip_Audiocall"))});
  EXPECT_EQ(rowsOfA(kB), QStringList{QStringLiteral("103 0 ") + cancelled(QStringLiteral("VQSip_Audiocall"))});
}

TEST_F(CallsEndToEndTest, AnAskWhoseBodyNamesAnotherCallerOpensNothing) {
  // C sends A an ask whose body claims to come from B, then one in its own name.
  XmppPeer c(prosody, kC, md5(QStringLiteral("secret")));
  ASSERT_TRUE(c.signIn()) << c.errorString().toStdString();
  // The false ask goes first on purpose. Had it been accepted, the call would belong to B and the
  // honest ask would be turned away, so finding C as the caller shows that the first one was
  // dropped.
  const QString forged = c.sendChat(aAddress(), callBody(kB, 100));
  const QString honest = c.sendChat(aAddress(), callBody(kC, 100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return meeting->isInCall(); }, 10000));
  EXPECT_EQ(meeting->inCallUserId(), kC);
  // An ask shows no panel until this delay has passed on A's scheduler.
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
  const auto panels = meeting->incomingPanels();
  ASSERT_EQ(panels.size(), 1);
  EXPECT_EQ(panels.front()->toUserId(), kC);
  Q_UNUSED(honest);
  Q_UNUSED(forged);
}

TEST_F(CallsEndToEndTest, AFloodOfAsksFromAStrangerRingsOnePanel) {
  XmppPeer c(prosody, kC, md5(QStringLiteral("secret")));
  ASSERT_TRUE(c.signIn()) << c.errorString().toStdString();
  for (int i = 0; i < 200; ++i) c.sendChat(aAddress(), callBody(kC, i % 2 ? 110 : 100));
  // The first wait makes sure that all 200 asks are handled before the clock moves. The second,
  // after the panel has come up, gives any answer time to reach C before its messages are checked.
  ASSERT_TRUE(settled(c));
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
  ASSERT_TRUE(settled(c));
  EXPECT_EQ(meeting->incomingPanels().size(), 1);
  // Nothing went back to the stranger but the receipts.
  for (const QXmppMessage& m : c.messages()) EXPECT_TRUE(m.body().isEmpty()) << m.body().toStdString();
}

TEST_F(CallsEndToEndTest, AStrangersCallsRingButAddNoContactWhileTheirTextStillDoes) {
  XmppPeer c(prosody, kC, md5(QStringLiteral("secret")));
  ASSERT_TRUE(c.signIn()) << c.errorString().toStdString();
  const QString room = QStringLiteral("0123456789abcdef0123456789abcdef");
  struct Case {
    int type;
    QString objectId;
  };
  // One two-person ask, which needs no room, and one group invitation, which is ignored unless it
  // names a proper room.
  for (const Case& call : {Case{110, {}}, Case{120, room}}) {
    SCOPED_TRACE(call.type);
    c.sendChat(aAddress(), callBody(kC, call.type, call.objectId));
    ASSERT_TRUE(settled(c));
    scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
    const auto panels = meeting->incomingPanels();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.front()->toUserId(), kC);
    // Only one call rings at a time, so the first panel must be gone before the second case.
    // Declining 110 also sends C a message, which must not create a contact either.
    panels.front()->cancelBtnAction();
  }
  // The stranger's hang-up after the decline.
  c.sendChat(aAddress(), callBody(kC, 113));
  ASSERT_TRUE(settled(c));
  // Checked after two calls, their declines and a hang-up, so none of these may have written the
  // row.
  EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(kC));

  // A text is a conversation, which has its contact row.
  c.sendChat(aAddress(), QStringLiteral("{\"type\":1,\"content\":\"hi\",\"fromUserId\":\"%1\",\"fromUserName\":\"Mallory\"}").arg(kC));
  ASSERT_TRUE(settled(c));
  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(kC);
  ASSERT_TRUE(row);
  // A row without a status reads as -9 and fails, instead of passing for 0.
  EXPECT_EQ(row->status.value_or(-9), 0);
}

#include "CallsEndToEndTest.moc"
