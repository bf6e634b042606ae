#pragma once
// The one XMPP session of the process: the signed-in user's connection to the XMPP server, its
// login state, the automatic retry after a failed or lost login, the keep-alive, sending with
// delivery receipts and resends, and the shared state the receiving and room sides use.
//
// Made on first use (sharedInstance), never at launch, and kept for the run. Everything runs on
// the main thread; every timer goes through VQScheduler.
//
// Transport rules: TLS is required and the server certificate is checked normally against the
// expected peer name (the configured host, else the domain of the own address). Three settings
// that no screen shows serve the tests and the demo: another port, extra CA certificates to
// trust, and an unencrypted stream to a loopback host.

#include <QObject>
#include <QSet>
#include <QString>
#include <QSslCertificate>
#include <QStringList>

#include <QXmppConfiguration.h>

#include <map>
#include <memory>
#include <vector>

#include "VQMessageSender.h"
#include "VQScheduler.h"
#include "VQServerResult.h"
#include "VQSessionControl.h"

class QSslSocket;
class QXmppClient;
class QXmppLogger;
class QXmppMessage;
class QXmppRosterManager;
class VQKeepAlive;
class VQMessageDispatcher;
class VQRoomPool;
class VQMessageObject;
namespace SQLite {
class Database;
}

// isLogined()
enum VQLoginState {
  VQLoginStateOffline = -1,
  VQLoginStateConnecting = 0,
  VQLoginStateOnline = 1,
};

// Resends granted before a message without receipt counts as failed, by kind. Only the visible
// kinds are set by the session itself; the other senders set theirs.
namespace VQReceiptResend {
constexpr int kVisible = 5;
constexpr int kReadNotice = 10;
constexpr int kCall = 1;
constexpr int kRoomCall = 3;
}  // namespace VQReceiptResend

// Settings (user defaults) that no screen shows.
namespace VQXmppSettingsKey {
// The XMPP port instead of kDefaultPort.
inline const QString port = QStringLiteral("xmppPort");
// Path of a PEM file of CA certificates trusted besides the system's.
inline const QString caCertificates = QStringLiteral("xmppCaCertificates");
// When true, a host on this machine (loopback) may be reached without TLS.
inline const QString allowPlainLoopback = QStringLiteral("xmppAllowPlainLoopback");
}  // namespace VQXmppSettingsKey

class VQXMPP : public QObject, public VQMessageSender, public VQSessionControl, public VQServerResult {
  Q_OBJECT
 public:
  static constexpr int kDefaultPort = 5222;

  static VQXMPP& sharedInstance();
  // True once sharedInstance() made the session (and until the tests drop it).
  static bool exists();

  // ---- login state machine ----
  // isReconnect YES, then connect() unless online.
  void login() override;
  // The network is gone: the pending retry is cancelled and the next state change arms none.
  void cancelReconnect() override;
  // Offline: lastOfflineTime, state -1, unavailable presence, stream closed, rooms left.
  // Does nothing while a connection attempt is under way.
  void logout();
  // Starts a connection attempt; true when one is under way (or the stream is not disconnected).
  // False, changing nothing, when no password is saved.
  bool connect();
  // Sets isReconnect NO, sends the unavailable presence and closes the stream.
  void disconnect();

  int isLogined() const { return isLogined_; }
  bool isReconnect() const { return isReconnect_; }
  void setIsReconnect(bool value) { isReconnect_ = value; }
  // The pending 10 s retry (0: none); cancelReconnect() cancels and clears it.
  VQScheduler::TaskId reconnectTimer() const { return reconnectTimer_; }
  int pingTimeoutCount() const { return pingTimeoutCount_; }

  // The re-login question; its first button runs reLoginAction().
  void showXmppOfflineAlert();
  // After VQTimers::kReloginQuestionMs: logout() and login() unless online.
  void reLoginAction();

  static QString getUserId(const QString& address);

  // The password digest given to the stream (the MD5 of the saved sign-in password).
  const QString& password() const { return password_; }
  // The name the server certificate must carry, which is also where the stream connects: the
  // configured host, else the domain of the own address.
  QString expectedPeerName() const;
  // TLS required, unless the settings allow a plain stream and the host is this machine.
  QXmppConfiguration::StreamSecurityMode streamSecurityMode() const;

  QXmppClient* stream() const { return stream_; }
  QXmppRosterManager* roster() const { return roster_; }
  VQKeepAlive* keepAlive() const { return keepAlive_; }
  // The group rooms of this login: filled after each login, emptied at each logout.
  VQRoomPool* roomPool() const { return roomPool_; }
  // Everything received that is not a receipt reply goes there.
  VQMessageDispatcher& dispatcher() { return *dispatcher_; }

  // ---- shared state ----
  SQLite::Database* openUserDb(const QString& userId);
  // The blacklist: user ids whose messages are dropped unread.
  const QSet<QString>& blackList() const { return blackList_; }
  bool isBlackListed(const QString& userId) const { return blackList_.contains(userId); }
  void addToBlackList(const QString& userId) { blackList_.insert(userId); }
  void removeFromBlackList(const QString& userId) { blackList_.remove(userId); }
  // Empties the blacklist and refills it from the store; runs at every database open.
  void getBlackList();
  bool isEncryptAll() const { return isEncryptAll_; }
  // The new-message burst, whose counters the store keeps (VQNewMessageBurst); every logout
  // starts holding back again.
  int newMsgCount() const;
  double lastNewMsgTime() const;
  void notifyNewMsg();
  // "kCellReadDelNotification": deletes the message it carries from the store.
  void readDelete(const std::shared_ptr<VQMessageObject>& message);

  // ---- sending, receipts and resend ----
  void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) override;
  // The resend check, VQTimers::kResendCheckMs after each send.
  void onSendTimeout(const std::shared_ptr<VQMessageObject>& message);
  // Answers the receipt request of a received stanza, if it carries one.
  void sendMsgReceipt(const QXmppMessage& stanza);
  // The copy of a delivered one-to-one message to the own bare address.
  void sendToMultiAccount(const std::shared_ptr<VQMessageObject>& message);
  // Files the message and schedules its resend check without sending anything.
  void sendMessageInvite(const std::shared_ptr<VQMessageObject>& message);
  // The receipt rule: settles the delivery receipt with that id, when it comes from the peer (or
  // the room) the message went to. True when it named a message awaiting its receipt (or a read
  // notice), false when it matched nothing or came from anyone else.
  bool didReceiveReceipt(const QString& receiptId, const QString& from);
  // A received message stanza: a receipt reply is used only as one.
  void didReceiveMessage(const QXmppMessage& stanza);
  // True while that message is filed in poolSend (delivered ones leave it, failed ones stay).
  bool isAwaitingReceipt(const QString& messageId) const override;
  // At the first sign-in of a user in this run: my messages an earlier run left "sending" go out
  // again with a fresh series of resends, so a receipt marks them delivered and silence failed.
  // Those the person must decide on (a call signal, a file whose upload died with that run) are
  // marked failed at once.
  void resumeSending();

  const std::map<QString, std::shared_ptr<VQMessageObject>>& poolSend() const { return poolSend_; }
  const std::vector<std::shared_ptr<VQMessageObject>>& poolSendRead() const { return poolSendRead_; }

  // ---- offered, with no caller in the client ----
  // Asks the roster to subscribe to the presence of that user.
  void addSomeBody(const QString& userId);
  void fetchUser(const QString& userId) {}
  void inviteGroup() {}
  static QString applicationDocumentsDirectory();
  // No request names the session as its receiver, so no answer arrives here; a user in an
  // answer's data would be stored as a contact row.
  void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray* array) override;

 private:
  VQXMPP();
  ~VQXMPP() override;
  void setupStream();
  QXmppConfiguration streamConfiguration(const QString& jid) const;
  void notify();
  void loginChanged();
  void xmppTimerAction();
  void cancelReconnectTimer();
  void doLogin();
  void didReceiveStreamError();
  void didReceiveSubscriptionRequest(const QString& bareJid);
  void willSecure();
  // Why the link went: the first cause seen is kept and logged once when the stream reports it
  // disconnected.
  void noteDropCause(const QString& cause);
  void logDropCause();
  void onPingReplied();
  void onPingTimedOut();
  // The friend-protocol follow-up of a delivered message of mine.
  void doSendFriendRequest(const std::shared_ptr<VQMessageObject>& message);
  // What a receipt does to my message that was not delivered yet.
  void settleDelivered(const std::shared_ptr<VQMessageObject>& message);
  void sendStanza(const std::shared_ptr<VQMessageObject>& message, const QString& to, bool group,
                  bool requestReceipt);
  void filePending(const std::shared_ptr<VQMessageObject>& message);
  bool isReceiptFromAddressee(const VQMessageObject& message, const QString& from) const;

  // set up once, from the configuration of that moment
  bool streamSetUp_ = false;
  QXmppClient* stream_ = nullptr;
  QXmppRosterManager* roster_ = nullptr;
  VQKeepAlive* keepAlive_ = nullptr;
  VQRoomPool* roomPool_ = nullptr;
  std::unique_ptr<VQMessageDispatcher> dispatcher_;
  QXmppLogger* logger_ = nullptr;
  QSslSocket* socket_ = nullptr;
  QString hostName_;
  int hostPort_ = kDefaultPort;
  QXmppConfiguration::StreamSecurityMode security_ = QXmppConfiguration::TLSRequired;
  QList<QSslCertificate> extraCaCertificates_;

  QString password_;
  QString domain_;  // of the own address of the current attempt
  int pingTimeoutCount_ = 0;
  QString dropCause_;
  bool isEncryptAll_ = false;
  bool isReconnect_ = true;
  // Set by a refused authentication: no retry is armed until the next explicit login().
  bool authRefused_ = false;
  int isLogined_ = VQLoginStateOffline;
  VQScheduler::TaskId reconnectTimer_ = 0;

  std::map<QString, std::shared_ptr<VQMessageObject>> poolSend_;
  std::vector<std::shared_ptr<VQMessageObject>> poolSendRead_;
  // Whose messages resumeSending() has taken up in this run.
  QString resumedFor_;
  QSet<QString> blackList_;
};
