/*
 * Runs the signed-in user's XMPP session: one stream, its login state, the retry timer and the
 * tracking of sent messages. login() leads through connect() to doLogin() once the stream is up; a
 * lost link leads to logout(), and notify() announces each state change and decides whether a
 * retry is armed. Outgoing messages go through sendMessage, which sends the stanza and files it
 * until a receipt settles it or its timer resends or fails it. Incoming stanzas are either
 * receipts, handled here, or go to the dispatcher.
 */
#include "VQXMPP.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <QXmppClient.h>
#include <QXmppElement.h>
#include <QXmppLogger.h>
#include <QXmppMessage.h>
#include <QXmppRosterManager.h>
#include <QXmppUtils.h>

#include <algorithm>

#include "VQAlertService.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQKeepAlive.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQMessageStore.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQResetHooks.h"
#include "VQRoomPool.h"
#include "VQServer.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXmppAddress.h"
#include "md5.h"
#include "versionManage.h"

namespace {
VQXMPP* instance = nullptr;

const QString kReceiptsNamespace = QStringLiteral("urn:xmpp:receipts");

QString configuredDomain() { return versionManage::current().XMPPDomain(); }

// The sign-in password of the signed-in session: the one just typed, or the saved one.
QString savedSignInPassword() {
  // With nobody signed in this gives an empty text, on which connect() refuses to start.
  const VQUserPtr& me = VQServer::current().myself();
  return me ? me->password : QString();
}
}  // namespace

VQXMPP& VQXMPP::sharedInstance() {
  if (!instance) {
    // The static makes the hook register once, although a reset lets the instance be built several
    // times.
    static const bool resetAdded = [] {
      // The session lives for the run; only the tests drop it between cases.
      VQResetHooks::add([] {
        delete instance;
        instance = nullptr;
      });
      return true;
    }();
    Q_UNUSED(resetAdded);
    // The pointer is set before setupStream() runs, so code reached from there that asks for the
    // session gets this object instead of building another.
    instance = new VQXMPP;
    instance->setupStream();
  }
  return *instance;
}

bool VQXMPP::exists() { return instance != nullptr; }

VQXMPP::VQXMPP() : dispatcher_(std::make_unique<VQMessageDispatcher>(*this)) {
  isLogined_ = VQLoginStateOffline;
  isEncryptAll_ = VQUserDefaults::standard().boolForKey(VQDefaultsKey::isEncrypt);
  isReconnect_ = true;
  VQNotificationCenter::defaultCenter().addObserver(this, VQNote::kCellReadDelNotification,
                                                    [this](const VQNotification& note) {
                                                      readDelete(note.objectAs<VQMessagePtr>());
                                                    });
  VQMessageSender::setCurrent(this);
  VQUserDb& db = VQUserDb::sharedInstance();
  // The hook can outlive a session, so it looks at the current instance and does nothing when
  // there is none.
  db.setOpenedHook([] {
    if (instance) instance->getBlackList();
  });
  // The store may have opened the database before anyone asked for the session.
  if (!db.openedUserId().isEmpty()) getBlackList();
}

VQXMPP::~VQXMPP() {
  if (VQMessageSender::current() == this) VQMessageSender::setCurrent(nullptr);
  VQUserDb::sharedInstance().setOpenedHook(nullptr);
  cancelReconnectTimer();
  if (stream_) {
    // The signals are cut before the stream closes. Otherwise the disconnected handler would run
    // logout() on an object being destroyed and could arm a new retry.
    QObject::disconnect(stream_, nullptr, this, nullptr);
    if (keepAlive_) QObject::disconnect(keepAlive_, nullptr, this, nullptr);
    if (socket_) QObject::disconnect(socket_, nullptr, this, nullptr);
    stream_->disconnectFromServer();
  }
}

void VQXMPP::setupStream() {
  if (streamSetUp_) {
    qCritical("Method setupStream invoked multiple times");
    Q_ASSERT_X(false, "setupStream", "Method setupStream invoked multiple times");
    return;
  }
  streamSetUp_ = true;
  const versionManage& config = versionManage::current();
  VQUserDefaults& defaults = VQUserDefaults::standard();

  stream_ = new QXmppClient(this);

  // QXmpp's sent and received levels would write the SASL exchange and every message body.
  logger_ = new QXmppLogger(this);
  logger_->setLoggingType(QXmppLogger::SignalLogging);
  logger_->setMessageTypes(QXmppLogger::InformationMessage | QXmppLogger::WarningMessage);
  QObject::connect(logger_, &QXmppLogger::message, this, [](QXmppLogger::MessageType type, const QString& text) {
    if (type == QXmppLogger::WarningMessage)
      qWarning().noquote() << "XMPP:" << text;
    else if (type == QXmppLogger::InformationMessage)
      qInfo().noquote() << "XMPP:" << text;
  });
  stream_->setLogger(logger_);

  // First in line, so that it sees every element before another extension takes it.
  keepAlive_ = new VQKeepAlive(config.XMPPPingTime());
  stream_->insertExtension(0, keepAlive_);
  QObject::connect(keepAlive_, &VQKeepAlive::pingReplied, this, &VQXMPP::onPingReplied);
  QObject::connect(keepAlive_, &VQKeepAlive::pingTimedOut, this, &VQXMPP::onPingTimedOut);

  // The roster is fetched by the roster manager after every login. QXmpp's receipt manager is not
  // among its default extensions: receipts are answered by the dispatcher, in its own order.
  roster_ = stream_->findExtension<QXmppRosterManager>();
  if (roster_)
    QObject::connect(roster_, &QXmppRosterManager::subscriptionReceived, this,
                     &VQXMPP::didReceiveSubscriptionRequest);

  QObject::connect(stream_, &QXmppClient::connected, this, &VQXMPP::doLogin);
  // The cause is logged first because logDropCause() reads the login state that logout() changes.
  QObject::connect(stream_, &QXmppClient::disconnected, this, [this] {
    logDropCause();
    logout();
  });
  QObject::connect(stream_, &QXmppClient::error, this, [this](QXmppClient::Error error) {
    if (error == QXmppClient::SocketError) noteDropCause(QStringLiteral("socket error: ") + stream_->socketErrorString());
    if (error == QXmppClient::KeepAliveError) noteDropCause(QStringLiteral("keep-alive time-out"));
    if (error == QXmppClient::XmppStreamError) {
      noteDropCause(QStringLiteral("stream error %1 from the server").arg(int(stream_->xmppStreamError())));
      didReceiveStreamError();
    }
  });
  QObject::connect(stream_, &QXmppClient::messageReceived, this, &VQXMPP::didReceiveMessage);
  roomPool_ = new VQRoomPool(stream_, this);

  // QXmpp checks the certificate against the domain; the name we expect is set on the socket
  // once it is connected, before the stream asks for TLS.
  socket_ = stream_->findChild<QSslSocket*>();
  if (socket_) QObject::connect(socket_, &QSslSocket::connected, this, &VQXMPP::willSecure);
  else qWarning("XMPP: the stream has no TLS socket");

  hostName_ = config.XMPPHost();
  const qint64 port = defaults.integerForKey(VQXmppSettingsKey::port);
  // A missing or out-of-range port falls back to the default: 0 and 70000 both do, 65535 is kept.
  hostPort_ = (port > 0 && port <= 65535) ? int(port) : kDefaultPort;
  const QString caPath = defaults.stringForKey(VQXmppSettingsKey::caCertificates);
  if (!caPath.isEmpty()) {
    extraCaCertificates_ = QSslCertificate::fromPath(caPath, QSsl::Pem);
    if (extraCaCertificates_.isEmpty()) qWarning().noquote() << "XMPP: no CA certificate in" << caPath;
  }
}

// The connection host, the certificate name and the loopback test all use this one name, so they
// can't disagree. The configured host wins, then the domain of the current login, then the
// configured domain.
QString VQXMPP::expectedPeerName() const {
  if (!hostName_.isEmpty()) return hostName_;
  return domain_.isEmpty() ? VQXmppAddress::nameprep(configuredDomain()) : domain_;
}

QXmppConfiguration::StreamSecurityMode VQXMPP::streamSecurityMode() const {
  // Both conditions must hold, the setting and a loopback host; for any other host TLS stays
  // required whatever the setting says.
  const bool plainAllowed = VQUserDefaults::standard().boolForKey(VQXmppSettingsKey::allowPlainLoopback) &&
                            versionManage::isLoopbackHost(expectedPeerName());
  return plainAllowed ? QXmppConfiguration::TLSEnabled : QXmppConfiguration::TLSRequired;
}

QXmppConfiguration VQXMPP::streamConfiguration(const QString& jid) const {
  QXmppConfiguration c;
  c.setJid(jid);
  c.setPassword(password_);
  // Without a configured host the connection goes to the domain itself, on the same port.
  c.setHost(expectedPeerName());
  c.setPort(hostPort_);
  c.setStreamSecurityMode(streamSecurityMode());
  c.setIgnoreSslErrors(false);
  // QXmpp's own reconnection, subscription answers and keep-alive are switched off because this
  // class does them: loginChanged() arms the retry, didReceiveSubscriptionRequest() decides on
  // contacts and VQKeepAlive sends the pings. Turning one on would set two mechanisms to work on
  // the same stream.
  c.setAutoReconnectionEnabled(false);
  c.setAutoAcceptSubscriptions(false);
  c.setKeepAliveInterval(0);
  c.setKeepAliveTimeout(0);
  if (!extraCaCertificates_.isEmpty()) {
    // Qt reads and parses the whole system bundle on every call: read once per run.
    static const QList<QSslCertificate> systemCertificates = QSslConfiguration::systemCaCertificates();
    c.setCaCertificates(systemCertificates + extraCaCertificates_);
  }
  return c;
}

// ---- login state machine ----

void VQXMPP::login() {
  // Lifts an earlier refusal of the password, so this attempt and its retries are allowed again.
  authRefused_ = false;
  isReconnect_ = true;
  if (isLogined_ != VQLoginStateOnline) connect();
}

bool VQXMPP::connect() {
  // A stream that is connecting or connected counts as success, and no second connection is
  // started.
  if (stream_->state() != QXmppClient::DisconnectedState) return true;
  const QString userId = VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserId);
  const QString saved = savedSignInPassword();
  const QString domain = configuredDomain();
  const QString jid = VQXmppAddress::ownFull(userId, domain);
  // This and the address check below return before the state changes, so no notification goes out
  // and no retry is armed.
  if (saved.isEmpty()) return false;
  if (jid.isNull()) {
    qWarning() << "XMPP: no usable own address for user" << userId << "at" << domain;
    return false;
  }
  isLogined_ = VQLoginStateConnecting;
  // The state isn't online yet, so with isReconnect_ set this also arms the retry timer, which
  // then covers an attempt that fails.
  notify();
  domain_ = VQXmppAddress::nameprep(domain);
  // The stream gets the MD5 of the sign-in password, not the typed text.
  password_ = md5(saved);
  stream_->connectToServer(streamConfiguration(jid));
  return true;
}

void VQXMPP::doLogin() {
  // The available presence follows from QXmpp right after this handler; the roster manager has
  // asked for the roster already.
  pingTimeoutCount_ = 0;
  authRefused_ = false;
  isLogined_ = VQLoginStateOnline;
  // The rooms are joined before the notification, so its observers find the pool filled.
  if (roomPool_) roomPool_->createAll();
  notify();
  resumeSending();
}

void VQXMPP::logout() {
  // An attempt that fails while connecting ends here, leaving the state and the timer armed by
  // connect() for the next try.
  if (isLogined_ == VQLoginStateConnecting) return;
  VQNewMessageBurst::sharedInstance().reset();
  // Must run before the state changes. A second logout() finds the state offline and leaves the
  // time alone, so the room history asked for at the next login still starts at the real end of
  // the session.
  if (isLogined_ == VQLoginStateOnline) VQServer::current().setLastOfflineTime(VQClock::nowSeconds());
  isLogined_ = VQLoginStateOffline;
  // After a dropped link this arms the retry, and it has to come before disconnect(), which clears
  // isReconnect_ and would make loginChanged() skip it.
  notify();
  disconnect();
  if (roomPool_) roomPool_->deleteAll();
}

// Drops the pending retry and lets the next state change pass without arming another; login() sets
// the flag again.
void VQXMPP::cancelReconnect() {
  if (stream_ && stream_->state() != QXmppClient::DisconnectedState) noteDropCause(QStringLiteral("network change"));
  cancelReconnectTimer();
  isReconnect_ = false;
}

void VQXMPP::noteDropCause(const QString& cause) {
  // The first cause wins. After a ping time-out the client closes the stream itself, and the log
  // should still name the time-out.
  if (dropCause_.isEmpty()) dropCause_ = cause;
}

void VQXMPP::logDropCause() {
  // Once per lost link, with the first cause seen; a link that closes without one was closed by
  // the server.
  const QString cause = dropCause_.isEmpty() ? QStringLiteral("closed by the server") : dropCause_;
  // Cleared before the early return below, so an old cause can't be blamed for the next lost link.
  dropCause_.clear();
  if (isLogined_ == VQLoginStateOffline && cause == QLatin1String("closed by the server")) return;
  qInfo().noquote() << "XMPP: the link was dropped:" << cause;
}

void VQXMPP::disconnect() {
  if (stream_->state() != QXmppClient::DisconnectedState) noteDropCause(QStringLiteral("closed by the client"));
  isReconnect_ = false;
  // QXmpp sends the unavailable presence before it closes a connected stream.
  stream_->disconnectFromServer();
}

void VQXMPP::notify() {
  VQNotificationCenter::defaultCenter().post(VQNote::xmppLoginNotifaction);
  loginChanged();
}

void VQXMPP::loginChanged() {
  // isReconnect_ works as a one-shot flag: false swallows one change and is then set back to true.
  if (!isReconnect_) {
    // One change after an explicit disconnect arms no retry.
    isReconnect_ = true;
    return;
  }
  // Cancelling first keeps at most one retry pending, however many state changes follow each
  // other.
  cancelReconnectTimer();
  if (isLogined_ == VQLoginStateOnline || authRefused_) return;
  reconnectTimer_ = VQScheduler::current().schedule(VQTimers::kLoginRetryMs, [this] {
    // The timer has fired, so its id is forgotten before login() can arm the next one.
    reconnectTimer_ = 0;
    xmppTimerAction();
  }, this);
}

void VQXMPP::xmppTimerAction() {
  if (isLogined_ == VQLoginStateOnline)
    cancelReconnectTimer();
  else
    login();
}

void VQXMPP::cancelReconnectTimer() {
  if (reconnectTimer_) VQScheduler::current().cancel(reconnectTimer_);
  reconnectTimer_ = 0;
}

void VQXMPP::didReceiveStreamError() {
  const auto condition = stream_->xmppStreamError();
  if (condition == QXmppStanza::Error::Conflict) {
    // The same account signed in elsewhere: offline, and no retry until someone logs in again.
    isReconnect_ = false;
    cancelReconnectTimer();
    logout();
    VQAlertService::current().showAlert(VQConstant::L(QStringLiteral("VQXMPP_Other")));
  } else if (condition == QXmppStanza::Error::NotAuthorized && isLogined_ != VQLoginStateOnline) {
    // A refused password is not tried again on a timer: only an explicit login retries it.
    authRefused_ = true;
    // The state is set by hand because logout() returns at once while connecting. authRefused_
    // goes first, since it keeps later state changes from arming the timer.
    isLogined_ = VQLoginStateOffline;
    isReconnect_ = false;
    notify();
    // Removes the retry that connect() armed when this attempt began.
    cancelReconnectTimer();
  }
}

void VQXMPP::willSecure() {
  if (socket_) socket_->setPeerVerifyName(expectedPeerName());
}

void VQXMPP::onPingReplied() { pingTimeoutCount_ = 0; }

void VQXMPP::onPingTimedOut() {
  ++pingTimeoutCount_;
  // One missed ping is tolerated. A time-out, a reply and another time-out leave the count at 1;
  // two time-outs in a row close the stream, and the disconnected signal then runs logout().
  if (pingTimeoutCount_ >= 2) {
    noteDropCause(QStringLiteral("ping time-out: no answer to %1 pings").arg(pingTimeoutCount_));
    stream_->disconnectFromServer();
  }
}

void VQXMPP::showXmppOfflineAlert() {
  // The question may be answered after the session is gone, so the callback checks a weak pointer.
  QPointer<VQXMPP> self(this);
  VQAlertService::current().showAlert(VQConstant::L(QStringLiteral("VQ_Reconnect")),
                                      {QStringLiteral("确定"), QStringLiteral("取消")}, [self](int button) {
                                        if (self && button == 0) self->reLoginAction();
                                      });
}

void VQXMPP::reLoginAction() {
  VQScheduler::current().schedule(VQTimers::kReloginQuestionMs, [this] {
    // The retry timer may have logged in during the delay, and that login is kept.
    if (isLogined_ == VQLoginStateOnline) return;
    // While a connection is being made logout() does nothing, and login() starts a new attempt
    // only if the stream is down.
    logout();
    login();
  }, this);
}

QString VQXMPP::getUserId(const QString& address) { return VQXmppAddress::userId(address); }

void VQXMPP::didReceiveSubscriptionRequest(const QString& bareJid) {
  // Only someone already in the roster is accepted without asking.
  if (roster_ && roster_->getRosterBareJids().contains(bareJid)) roster_->acceptSubscription(bareJid);
}

// ---- shared state ----

SQLite::Database* VQXMPP::openUserDb(const QString& userId) { return VQUserDb::sharedInstance().openUserDb(userId); }

void VQXMPP::getBlackList() {
  // Rebuilt from the database each time, so users taken off the list disappear here too.
  blackList_.clear();
  for (const VQUserPtr& user : VQUserObject::sharedInstance()->fetchAllBlackFromLocal()) blackList_.insert(user->userId);
}

int VQXMPP::newMsgCount() const { return VQNewMessageBurst::sharedInstance().newMsgCount(); }
double VQXMPP::lastNewMsgTime() const { return VQNewMessageBurst::sharedInstance().lastNewMsgTime(); }
void VQXMPP::notifyNewMsg() { VQNewMessageBurst::sharedInstance().burstEnd(); }

void VQXMPP::readDelete(const std::shared_ptr<VQMessageObject>& message) {
  if (message) message->deleteMessage();
}

void VQXMPP::addSomeBody(const QString& userId) {
  const QString address = VQXmppAddress::user(userId, configuredDomain());
  if (roster_ && !address.isNull()) roster_->subscribe(address);
}

QString VQXMPP::applicationDocumentsDirectory() { return VQPaths::documents(); }

// Stores the user a finished request returned; a missing or empty answer is ignored.
void VQXMPP::didServerResultSucces(VQConnection*, const QJsonObject* dict, const QJsonArray*) {
  if (dict && !dict->isEmpty()) VQUserObject::userFromDictionary(dict->toVariantMap())->insert();
}

// ---- sending, receipts and resend ----

void VQXMPP::sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) {
  if (!message) return;
  // A visible message without resends left gets the full allowance; a count of 1 or more is kept,
  // which is what lets onSendTimeout() count down across resends.
  if (message->isVisible() && message->sendCount() < 1) message->setSendCount(VQReceiptResend::kVisible);
  // A resend keeps its id, so a receipt for either copy matches and filing doesn't add a second
  // entry.
  if (message->messageId().isEmpty()) message->setMsgId();
  message->setIsEncrypt(isEncryptAll_);
  const bool group = !roomJid.isEmpty();
  const QString domain = configuredDomain();
  const QString to = group ? VQXmppAddress::room(roomJid, domain) : VQXmppAddress::user(message->toUserId(), domain);
  // The login state is not consulted: a stanza the stream cannot deliver is resent by the check.
  sendStanza(message, to, group, true);
  // Filed even when sendStanza() found no usable address, so such a message still reaches the
  // failed state through its timer.
  filePending(message);
}

void VQXMPP::filePending(const std::shared_ptr<VQMessageObject>& message) {
  const int type = message->type();
  if (type == VQMessageType::kTyping) return;  // never awaits a receipt, so never fails
  // Read notices have a list of their own because their receipt is handled differently. The id
  // check keeps a resent notice from being listed twice, while the map below just replaces its
  // entry.
  if (type == VQMessageType::kRead) {
    const bool filed = std::any_of(poolSendRead_.begin(), poolSendRead_.end(),
                                   [&](const auto& m) { return m->messageId() == message->messageId(); });
    if (!filed) poolSendRead_.push_back(message);
  } else {
    poolSend_[message->messageId()] = message;
  }
  // The timer holds the message weakly: if nobody else keeps it, the time-out does nothing.
  std::weak_ptr<VQMessageObject> pending = message;
  VQScheduler::current().schedule(VQMessageObject::getMaxWaitTime() * 1000, [this, pending] {
    if (auto m = pending.lock()) onSendTimeout(m);
  }, this);
}

// Only files the message for a receipt and starts its timer; nothing is sent from here at first.
void VQXMPP::sendMessageInvite(const std::shared_ptr<VQMessageObject>& message) {
  if (message) filePending(message);
}

void VQXMPP::onSendTimeout(const std::shared_ptr<VQMessageObject>& message) {
  // Timers aren't cancelled on delivery, so one for a delivered message ends here.
  if (message->isSend() == VQSendState::kDelivered) return;
  message->updateIsSend(VQSendState::kSending);
  // The count is the number of resends left. With 2, the first and second time-outs resend and the
  // third marks the message failed.
  if (message->sendCount() < 1) {
    // A failed message stays in poolSend_, so a late receipt can still turn it into a delivered
    // one.
    message->updateIsSend(VQSendState::kFailed);
    message->notifyTimeout();
    return;
  }
  sendMessage(message, message->getIsGroup() ? message->toUserId() : QString());
  // Lowered after the resend on purpose. Going from 1 to 0 beforehand would make sendMessage()
  // refill a visible message's allowance, and it would be resent without end.
  message->setSendCount(message->sendCount() - 1);
}

// Sends a copy to the sender's own address for the account's other devices. It asks for no receipt
// and isn't filed, so it is never resent.
void VQXMPP::sendToMultiAccount(const std::shared_ptr<VQMessageObject>& message) {
  if (message->messageId().isEmpty()) message->setMsgId();
  message->setIsEncrypt(isEncryptAll_);
  sendStanza(message, VQXmppAddress::user(message->fromUserId(), configuredDomain()), false, false);
}

void VQXMPP::sendStanza(const std::shared_ptr<VQMessageObject>& message, const QString& to, bool group,
                        bool requestReceipt) {
  const QString body = QString::fromUtf8(QJsonDocument(message->toDictionary()).toJson(QJsonDocument::Compact));
  if (to.isNull()) {
    qWarning().noquote() << "XMPP: no usable address for message" << message->messageId();
    return;
  }
  QXmppMessage stanza;
  stanza.setType(group ? QXmppMessage::GroupChat : QXmppMessage::Chat);
  stanza.setTo(to);
  // The stanza id is the message id, which a receipt quotes and didReceiveReceipt() looks up.
  stanza.setId(message->messageId());
  // Built by hand so that the receipt request comes before the body.
  QXmppElementList children;
  if (requestReceipt) {
    QXmppElement request;
    request.setTagName(QStringLiteral("request"));
    request.setAttribute(QStringLiteral("xmlns"), kReceiptsNamespace);
    children << request;
  }
  QXmppElement bodyElement;
  bodyElement.setTagName(QStringLiteral("body"));
  bodyElement.setValue(body);
  children << bodyElement;
  stanza.setExtensions(children);
  stream_->sendPacket(stanza);
}

void VQXMPP::sendMsgReceipt(const QXmppMessage& stanza) {
  // Without a sender there is nowhere to reply, and without an id nothing to confirm.
  if (!stanza.isReceiptRequested() || stanza.from().isEmpty() || stanza.id().isEmpty()) return;
  QXmppMessage receipt;
  receipt.setTo(stanza.from());
  receipt.setReceiptId(stanza.id());
  stream_->sendPacket(receipt);
}

bool VQXMPP::isReceiptFromAddressee(const VQMessageObject& message, const QString& from) const {
  const QString domain = configuredDomain();
  const QString expected = message.getIsGroup() ? VQXmppAddress::room(message.toUserId(), domain)
                                                : VQXmppAddress::user(message.toUserId(), domain);
  // Compares bare addresses regardless of case, so a device's resource or a room nick doesn't
  // matter: "ab@host/phone" matches "AB@host". An unusable expected address matches nothing.
  if (!expected.isNull() && QXmppUtils::jidToBareJid(from).compare(expected, Qt::CaseInsensitive) == 0) return true;
  qWarning().noquote() << QStringLiteral("ignored receipt for %1 from %2: it went to %3")
                              .arg(message.messageId(), from, expected);
  return false;
}

// Looks in the pending messages, then the read notices, then the store. True means the receipt
// belonged to a message of ours, including a repeat for one already delivered in the pool; false
// leaves everything as it was.
bool VQXMPP::didReceiveReceipt(const QString& receiptId, const QString& from) {
  auto found = poolSend_.find(receiptId);
  if (found != poolSend_.end()) {
    // A copy, because settleDelivered() erases the map entry and the message must outlive it.
    const std::shared_ptr<VQMessageObject> message = found->second;
    if (!isReceiptFromAddressee(*message, from)) return false;
    if (message->isSend() == VQSendState::kDelivered) return true;
    settleDelivered(message);
    return true;
  }
  for (auto it = poolSendRead_.begin(); it != poolSendRead_.end(); ++it) {
    if ((*it)->messageId() != receiptId) continue;
    if (!isReceiptFromAddressee(**it, from)) return false;
    // Copied before the erase, which invalidates the iterator; the return below ends the loop
    // before it is used again.
    const std::shared_ptr<VQMessageObject> notice = *it;
    poolSendRead_.erase(it);
    notice->updateIsReadWithContent();
    VQNotificationCenter::defaultCenter().post(VQNote::MessageReadTypeReceiptNotification, notice);
    return true;
  }
  // Not filed in this run (an earlier run sent it): the conversation of the sender knows it.
  const std::shared_ptr<VQMessageObject> stored = VQMessageStore::find(getUserId(from), receiptId);
  if (!stored || !stored->getIsMySend() || stored->type() == VQMessageType::kRead) return false;
  if (stored->isSend() == VQSendState::kDelivered || !isReceiptFromAddressee(*stored, from)) return false;
  settleDelivered(stored);
  return true;
}

// Expects a message whose receipt was already checked. The friend request comes first, as it may
// rewrite the content that the later updates and the copy to the own account use. The erase does
// nothing for a message found in the store.
void VQXMPP::settleDelivered(const std::shared_ptr<VQMessageObject>& message) {
  doSendFriendRequest(message);
  message->updateLastSend(1);
  message->updateIsSend(VQSendState::kDelivered);
  message->notifyReceipt();
  message->notifyMyLastSend();
  poolSend_.erase(message->messageId());
  if (!message->getIsGroup()) sendToMultiAccount(message);
}

bool VQXMPP::isAwaitingReceipt(const QString& messageId) const { return poolSend_.count(messageId) > 0; }

void VQXMPP::resumeSending() {
  const QString me = VQUserDefaults::myUserId();
  // Runs once per user and session object. After a mere reconnect the messages still pending have
  // their own timers, and going through the store again would send them twice.
  if (me.isEmpty() || resumedFor_ == me) return;
  resumedFor_ = me;
  for (const std::shared_ptr<VQMessageObject>& m : VQMessageStore::ownSending()) {
    if (!m->isVisible() || m->type() == VQMessageType::kRemind || isAwaitingReceipt(m->messageId())) continue;
    // A missing upload flag counts as not uploaded. Such files, and types from kFirst up, are
    // marked failed instead of being sent again.
    const bool fileNotUp = !m->isUpload().value_or(false) && !m->fileName().isEmpty();
    if (fileNotUp || m->type() >= VQCallMsgType::kFirst) {
      m->updateIsSend(VQSendState::kFailed);
      m->notifyTimeout();
      continue;
    }
    // As the chat pane sends it: the local path of a file stays in the store.
    std::shared_ptr<VQMessageObject> wire = m;
    if (!m->fileName().isEmpty()) {
      // Only the copy is changed: "/a/b/c.jpg" goes out as "c.jpg" while the stored message keeps
      // its path. The copy is also what gets filed.
      wire = m->copy();
      wire->setFileName(QFileInfo(m->fileName()).fileName());
    }
    // Zero makes sendMessage() grant the full number of resends again.
    wire->setSendCount(0);
    sendMessage(wire, wire->getIsGroup() ? wire->toUserId() : QString());
  }
}

// Acts only on the user's own friend messages; others pass through settleDelivered() unchanged.
void VQXMPP::doSendFriendRequest(const std::shared_ptr<VQMessageObject>& message) {
  if (!message->isAddFriendMsg() || !message->getIsMySend()) return;
  const int type = message->type();
  if (type == VQAddFriendMsgType::kSayHello || type == VQAddFriendMsgType::kFeedback) {
    // The greeting also stands in the conversation as a delivered, read text.
    message->setTimeReceive(VQClock::nowSeconds());
    message->setType(VQMessageType::kText);
    message->setIsSend(VQSendState::kDelivered);
    message->setIsRead(true);
    message->insert();
    // The real type must be back before the request is loaded from this message below; the text
    // type was only for the inserted row.
    message->setType(type);
  }
  VQFriendObject request;
  request.loadFromMessageObj(*message);
  request.doWriteDb();
  message->setContent(request.getLastContent());
  message->updateLastSend(0);
  message->notifyNewMsg();
}

void VQXMPP::didReceiveMessage(const QXmppMessage& stanza) {
  // A stanza carrying a receipt reply is used only as one.
  if (!stanza.receiptId().isEmpty()) {
    // The result isn't used: a receipt that matches nothing is dropped and doesn't reach the
    // dispatcher either.
    didReceiveReceipt(stanza.receiptId(), stanza.from());
    return;
  }
  dispatcher_->didReceiveMessage(stanza);
}
