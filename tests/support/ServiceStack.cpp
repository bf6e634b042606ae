/*
 * Joins the Prosody fixture and the fake API into one service. start() brings up both and writes
 * Prosody's names into the API's config; users, friendships and rooms are then entered in the
 * model first and on Prosody second. The Prosody side of friendships and rooms is done by
 * short-lived peers from signedInPeer(). error_ is cleared only by start(), so it is meaningful
 * only right after a failed call.
 */
#include "ServiceStack.h"

#include <QJsonObject>

ServiceStack::ServiceStack(ProsodyFixture::Options options) : prosody_(std::move(options)) {}

ServiceStack::~ServiceStack() { stop(); }

bool ServiceStack::start(quint16 apiPort) {
  error_.clear();
  if (!prosody_.start()) {
    error_ = prosody_.errorString();
    return false;
  }
  if (!api_.listen(apiPort)) {
    error_ = QStringLiteral("the fake API cannot listen on port %1").arg(apiPort);
    // Leaves no server running behind a failed start.
    prosody_.stop();
    return false;
  }
  QJsonObject& config = api_.model().config();
  config.insert(QStringLiteral("XMPPDomain"), prosody_.domain());
  config.insert(QStringLiteral("XMPPHost"), prosody_.host());
  config.insert(QStringLiteral("xmppPingTime"), 60);
  return true;
}

// Only Prosody is stopped here; api_ is left as it is.
void ServiceStack::stop() { prosody_.stop(); }

bool ServiceStack::addUser(const FakeUser& user) {
  // The model keeps the user even if the registration below fails.
  model().addUser(user);
  if (!prosody_.registerUser(QString::number(user.userId), FakeApiModel::md5Hex(user.password))) {
    error_ = prosody_.errorString();
    return false;
  }
  return true;
}

QString ServiceStack::jidOf(qint64 userId) const {
  return QString::number(userId) + QLatin1Char('@') + prosody_.domain();
}

QString ServiceStack::roomJidOf(const QString& roomJid) const {
  return roomJid + QLatin1Char('@') + prosody_.mucDomain();
}

QString ServiceStack::xmppPasswordOf(qint64 userId) {
  const FakeUser* user = model().user(userId);
  // An unknown user gives an empty password instead of a null access.
  return user ? FakeApiModel::md5Hex(user->password) : QString();
}

std::unique_ptr<XmppPeer> ServiceStack::signedInPeer(qint64 userId, const QString& resource) {
  XmppPeer::Options options = XmppPeer::optionsFor(prosody_, QString::number(userId), xmppPasswordOf(userId));
  options.resource = resource;
  auto peer = std::make_unique<XmppPeer>(options);
  if (!peer->signIn()) {
    error_ = QStringLiteral("user %1 cannot sign in: %2").arg(userId).arg(peer->errorString());
    return nullptr;
  }
  return peer;
}

bool ServiceStack::makeFriends(qint64 a, qint64 b) {
  model().makeFriends(a, b);
  auto first = signedInPeer(a, QStringLiteral("befriend"));
  auto second = signedInPeer(b, QStringLiteral("befriend"));
  // Both accounts must be online for the handshake. The model already holds the friendship when
  // this returns false.
  if (!first || !second) return false;
  if (!first->befriend(*second)) {
    error_ = first->errorString();
    return false;
  }
  return true;
}

QString ServiceStack::addRoom(const FakeRoom& room) {
  const QString id = model().addRoom(room);
  const FakeRoom* added = model().room(id);
  auto owner = signedInPeer(room.ownerId, QStringLiteral("room-setup"));
  if (!owner) return {};
  // The room address is built from the model's stored record, not from the argument.
  if (!owner->joinRoom(roomJidOf(added->jid), QString::number(room.ownerId))) {
    error_ = owner->errorString();
    return {};
  }
  owner->disconnectFromServer();
  // Waits so that the owner's setup session is not left closing when the caller goes on.
  owner->waitForDisconnected();
  return id;
}
