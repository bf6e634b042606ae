/*
 * Gives each test its own clock, scheduler, stores and server around the process-wide session.
 * SetUp installs the doubles, start() brings up the server and writes the settings, and only then
 * should session() or loginAndWait() be called, because the session reads them when it is made.
 * TearDown takes the session down while the doubles are still installed. Waiting goes through the
 * Qt event loop, so network traffic moves while the manual timers stand still.
 */
#include "SessionTestBase.h"

#include <QXmppClient.h>

#include "VQAlertService.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQResetHooks.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "md5.h"
#include "versionManage.h"

SessionTestBase::SessionTestBase() = default;

void SessionTestBase::SetUp() {
  VQClock::setCurrent(&clock);
  VQScheduler::setCurrent(&scheduler);
  VQCredentialStore::setCurrent(&credentials);
  VQAlertService::setCurrent(&alerts);
  observer_ = std::make_unique<QObject>();
  VQNotificationCenter::defaultCenter().addObserver(observer_.get(), VQNote::xmppLoginNotifaction,
                                                    [this](const VQNotification&) {
                                                      loginPosts.push_back(VQXMPP::sharedInstance().isLogined());
                                                    });
}

void SessionTestBase::TearDown() {
  // The observer goes before the hooks take the session down, so loginPosts keeps to what happened
  // during the test.
  observer_.reset();
  VQSessionControl::setProvider({});
  // The session goes while this test's scheduler is still the current one.
  VQResetHooks::runAll();
  VQScheduler::setCurrent(nullptr);
  VQClock::setCurrent(nullptr);
}

void SessionTestBase::start(const Setup& setup) {
  prosody = std::make_unique<ProsodyFixture>(setup.server);
  ASSERT_TRUE(prosody->start()) << prosody->errorString().toStdString();
  ASSERT_TRUE(prosody->registerUser(kMe, md5(kPassword)));
  ASSERT_TRUE(prosody->registerUser(kPeer, md5(kPassword)));
  quint16 port = prosody->port();
  if (setup.viaProxy) {
    proxy = std::make_unique<TcpProxy>(prosody->address(), prosody->port());
    ASSERT_TRUE(proxy->listen());
    port = proxy->port();
  }
  versionManage& config = versionManage::current();
  config.setXMPPDomain(prosody->domain());
  config.setXMPPHost(setup.xmppHost);
  config.setXMPPPingTime(setup.pingSeconds);
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQDefaultsKey::myUserId, kMe);
  defaults.setObject(VQXmppSettingsKey::port, port);
  if (setup.trustTestCa) defaults.setObject(VQXmppSettingsKey::caCertificates, prosody->caCertificateFile());
  // The store gets the password as given, while the accounts above were registered with its md5.
  if (!setup.savedPassword.isEmpty()) credentials.writeItem(VQServer::kMyUserPassword, setup.savedPassword);
}

VQXMPP& SessionTestBase::session() { return VQXMPP::sharedInstance(); }

bool SessionTestBase::waitFor(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

bool SessionTestBase::roundTrip(XmppPeer& p, int timeoutMs) {
  static int next = 0;
  // The counter is static, so no two sentinels in a process share an id and a late answer to an
  // earlier one cannot match.
  const QString id = QStringLiteral("sentinel-%1").arg(++next);
  const int before = p.stanzas().size();
  if (!p.sendRaw(QStringLiteral("<iq type='get' to='%1' id='%2'><ping xmlns='urn:xmpp:ping'/></iq>")
                     .arg(session().stream()->configuration().jid(), id)))
    return false;
  // The closing quote belongs to the mark: without it, sentinel-1 would also be found in
  // sentinel-12. Both quote styles are tried because the search runs on raw text.
  const QString mark = QStringLiteral("id=\"%1\"").arg(id);
  const QString markSingle = QStringLiteral("id='%1'").arg(id);
  return waitFor(
      [&] {
        for (int i = before; i < p.stanzas().size(); ++i)
          if (p.stanzas()[i].contains(mark) || p.stanzas()[i].contains(markSingle)) return true;
        return false;
      },
      timeoutMs);
}

bool SessionTestBase::waitForState(int state, int timeoutMs) {
  return waitFor([&] { return session().isLogined() == state; }, timeoutMs);
}

void SessionTestBase::loginAndWait() {
  session().login();
  ASSERT_TRUE(waitForState(VQLoginStateOnline)) << prosody->logText().right(2000).toStdString();
}

std::unique_ptr<XmppPeer> SessionTestBase::peer(const QString& user, const QString& resource) {
  XmppPeer::Options options = XmppPeer::optionsFor(*prosody, user, md5(kPassword));
  options.resource = resource;
  auto p = std::make_unique<XmppPeer>(options);
  if (!p->signIn()) {
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the caller has to check for null.
    ADD_FAILURE() << "peer " << user.toStdString() << ": " << p->errorString().toStdString();
    return nullptr;
  }
  return p;
}
