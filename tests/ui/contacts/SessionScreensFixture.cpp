/*
 * Brings a test up to the point where the local user is signed in, a second user is online as a
 * peer and the contacts screen lies over a shown window, then takes it all down again. SetUp works
 * in dependency order: doubles, service and accounts, settings, window, XMPP login, peer,
 * contacts. Of the helpers, some act through the peer to send, receive or query rooms, while
 * others read the local store or the recorded alerts.
 */
#include "SessionScreensFixture.h"

#include "VQAlertService.h"
#include "VQConstant.h"
#include "VQFriendViewController.h"
#include "VQMessageObject.h"
#include "VQResetHooks.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "versionManage.h"

SessionScreensFixture::SessionScreensFixture() = default;
SessionScreensFixture::~SessionScreensFixture() = default;

void SessionScreensFixture::SetUp() {
  // The doubles go in first, so whatever the later steps start already finds them as the current
  // services.
  VQClock::setCurrent(&clock);
  VQScheduler::setCurrent(&scheduler);
  VQCredentialStore::setCurrent(&credentials);
  VQAlertService::setCurrent(&alerts);
  // A failed ASSERT leaves SetUp and gtest skips the test body but still calls TearDown, which
  // therefore has to cope with a null window, peer and contacts.
  ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
  ASSERT_TRUE(stack.addUser({kMe, QStringLiteral("13800000001"), kPassword, QStringLiteral("小明")}));
  ASSERT_TRUE(stack.addUser({kOther, QStringLiteral("13800000002"), kPassword, QStringLiteral("小红")}));
  ASSERT_TRUE(stack.addUser({kThird, QStringLiteral("13800000003"), kPassword, QStringLiteral("小刚")}));

  versionManage& config = versionManage::current();
  // The settings below take their address, domain, port and certificate from the running stack, so
  // they stay after start() and before login().
  config.setApiUrl(stack.api().apiUrl());
  config.setXMPPDomain(stack.prosody().domain());
  config.setXMPPHost(QStringLiteral("localhost"));
  VQUserDefaults& defaults = VQUserDefaults::standard();
  defaults.setObject(VQDefaultsKey::myUserId, kMeId);
  defaults.setObject(VQDefaultsKey::myUserNickname, QStringLiteral("小明"));
  defaults.setObject(VQXmppSettingsKey::port, stack.prosody().port());
  defaults.setObject(VQXmppSettingsKey::caCertificates, stack.prosody().caCertificateFile());
  credentials.writeItem(VQServer::kMyUserPassword, kPassword);
  VQServer& server = VQServer::current();
  // The logged-in state is set directly with a token from the API model; only the XMPP login
  // further down is really carried out.
  server.setAccess_token(stack.model().issueToken(kMe));
  server.setIsLogin(true);
  server.myself()->userId = kMeId;
  server.myself()->userNickname = QStringLiteral("小明");

  window = std::make_unique<CustomWindow>();
  window->setMainStyleMask();
  window->resize(900, 640);
  window->show();
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

  VQXMPP& session = VQXMPP::sharedInstance();
  session.login();
  ASSERT_TRUE(waitFor([&] { return session.isLogined() == VQLoginStateOnline; }))
      << stack.prosody().logText().right(2000).toStdString();
  VQUserObject::sharedInstance()->createSystemFriend();  // as the main window does
  other = stack.signedInPeer(kOther);
  ASSERT_TRUE(other) << stack.errorString().toStdString();

  // The contacts list lives as long as the main window.
  contacts = std::make_unique<VQFriendViewController>();
  VQOverlayHost::cover(window->contentView(), contacts->view());
}

void SessionScreensFixture::TearDown() {
  // Controllers go before the window because their views were laid over its content view.
  screens.clear();
  contacts.reset();
  other.reset();
  window.reset();
  VQResetHooks::runAll();
  VQScheduler::setCurrent(nullptr);
  VQClock::setCurrent(nullptr);
}

int SessionScreensFixture::alertCount(const QString& key) const { return alertTextCount(VQConstant::L(key)); }

int SessionScreensFixture::contactStatus(const QString& id) {
  const VQUserPtr row = VQUserObject::sharedInstance()->getUserById(id);
  // -99 means there is no such row, which keeps it apart from 0 for a row without a status.
  return row ? row->status.value_or(0) : -99;
}

QString SessionScreensFixture::json(const QJsonObject& o) {
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString SessionScreensFixture::otherSends(int type, const QString& content) {
  QJsonObject body{{"type", type}, {"fromUserId", kOtherId}, {"fromUserName", QStringLiteral("小红")},
                   {"toUserId", kMeId},  {"toUserName", QStringLiteral("小明")}, {"timeSend", 1700000000.5}};
  // A null content leaves the key out altogether, while an empty but non-null string is still sent
  // as an empty value.
  if (!content.isNull()) body.insert("content", content);
  return other->sendChat(stack.jidOf(kMe), json(body));
}

std::optional<QXmppMessage> SessionScreensFixture::otherGets(int type) {
  return other->waitForMessage([type](const QXmppMessage& m) {
    // A body that is not JSON, or has no numeric type, reads as 0 and is passed over when a
    // nonzero type is awaited.
    return QJsonDocument::fromJson(m.body().toUtf8()).object().value("type").toInt() == type;
  });
}

bool SessionScreensFixture::storedText(const QString& peer, const QString& text) {
  for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer, 0))
    if (m->content() == text) return true;
  return false;
}

QStringList SessionScreensFixture::roomFeatures(const QString& roomJid) {
  return other->discoFeatures(stack.roomJidOf(roomJid));
}
