#pragma once
// Another user on the test Prosody: a bare QXmppClient that a test signs in to send raw or built
// stanzas and to look at what arrives. It trusts only the CA it is given and expects the TLS
// certificate to name `peerName` (QXmpp on its own would expect the domain), so it connects exactly
// as the client must. By default it answers receipt requests of one-to-one messages, as a real
// client does; setAnswerReceipts(false) makes it silent.
//
//   XmppPeer bob(prosody, "10002", FakeApiModel::md5Hex("secret"));
//   ASSERT_TRUE(bob.signIn()) << bob.errorString().toStdString();
//   const QString id = bob.sendChat("10001@im.test", "{\"type\":1}");
//   auto receipt = bob.waitForReceipt(id);          // std::optional<QXmppMessage>
//   auto got = bob.waitForMessage([](const QXmppMessage& m) { return !m.body().isEmpty(); });

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QStringList>
#include <QXmppClient.h>
#include <QXmppMessage.h>
#include <QXmppPresence.h>

#include <functional>
#include <optional>

class ProsodyFixture;
class QDomElement;

class XmppPeer : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString user;      // local part, for example "10002"
    QString domain;    // "im.test"
    QString password;  // the XMPP password: the MD5 hex of the sign-in password
    QString resource = QStringLiteral("peer");
    QString address = QStringLiteral("127.0.0.1");  // where to connect (the server or a TcpProxy)
    quint16 port = 0;
    QString peerName;                       // the name the server certificate must carry
    QList<QSslCertificate> caCertificates;  // the only CAs trusted
    bool answerReceipts = true;
  };
  // Options for a user of that server: its address, port, domain, host name and CA.
  static Options optionsFor(const ProsodyFixture& server, const QString& user, const QString& password);

  explicit XmppPeer(Options options, QObject* parent = nullptr);
  XmppPeer(const ProsodyFixture& server, const QString& user, const QString& password, QObject* parent = nullptr);
  ~XmppPeer() override;

  // Starts connecting and returns at once.
  void connectToServer();
  // Connects and waits until the session is up (true) or the attempt failed (false, errorString()).
  bool signIn(int timeoutMs = 10000);
  void disconnectFromServer();
  bool waitForDisconnected(int timeoutMs = 10000);
  bool isConnected() const;
  int disconnectCount() const { return disconnects_; }  // disconnections seen since construction

  QString bareJid() const;
  QString fullJid() const;
  const Options& options() const { return options_; }

  // Sending. sendChat / sendGroupchat return the stanza id they used (a new one when id is empty).
  bool sendRaw(const QString& xml);
  bool send(const QXmppStanza& stanza);
  QString sendChat(const QString& toJid, const QString& body, bool requestReceipt = true, QString id = {});
  QString sendGroupchat(const QString& roomJid, const QString& body, bool requestReceipt = true, QString id = {});
  // Joins the room as nick and waits for our own presence from it. When the join creates the room,
  // the room is configured at once with the component's defaults (persistent, with history).
  // historyStanzas < 0 asks for the room's default history.
  bool joinRoom(const QString& roomJid, const QString& nick, int historyStanzas = 0, int timeoutMs = 10000);
  void setAnswerReceipts(bool answer) { options_.answerReceipts = answer; }
  // Subscribes this user and the other one to each other's presence (both signed in), and waits
  // until both rosters show a subscription "both": from then on each sees the other's presence.
  bool befriend(XmppPeer& other, int timeoutMs = 10000);
  // The features the address names in its disco#info answer; none when it answers with an error
  // (a room that no longer stands) or not at all.
  QStringList discoFeatures(const QString& jid, int timeoutMs = 10000);

  // What arrived, in order.
  const QList<QXmppMessage>& messages() const { return messages_; }
  const QList<QXmppPresence>& presences() const { return presences_; }
  const QStringList& stanzas() const { return stanzas_; }  // every stanza as XML text
  void clearReceived();
  std::optional<QXmppMessage> waitForMessage(const std::function<bool(const QXmppMessage&)>& match,
                                             int timeoutMs = 10000);
  std::optional<QXmppMessage> waitForReceipt(const QString& messageId, int timeoutMs = 10000);

  QString errorString() const { return error_; }
  QList<QSslError> sslErrors() const { return sslErrors_; }
  QXmppClient& client() { return client_; }

 signals:
  void messageReceived(const QXmppMessage& message);

 private:
  QString sendMessage(QXmppMessage::Type type, const QString& to, const QString& body, bool requestReceipt, QString id);
  void onMessage(const QXmppMessage& message);
  void onElement(const QDomElement& element, bool& handled);
  std::optional<QXmppMessage> firstMessage(const std::function<bool(const QXmppMessage&)>& match) const;
  bool waitForIqResult(const QString& id, int timeoutMs);

  Options options_;
  QXmppClient client_;
  QList<QXmppMessage> messages_;
  QList<QXmppPresence> presences_;
  QStringList stanzas_;
  QList<QSslError> sslErrors_;
  QString error_;
  int disconnects_ = 0;
  bool failed_ = false;
};
