#pragma once
// Prosody and the fake API together, wired as the service is: the "config" answer names this
// Prosody's domain and host, and each user added exists in both, with the MD5 hex of the sign-in
// password as XMPP password. The demo launcher runs one of these; tests that need the whole service
// use it too.
//
//   ServiceStack stack;
//   ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
//   ASSERT_TRUE(stack.addUser({10001, "13800000001", "secret", "Alice"}));
//   ASSERT_TRUE(stack.addUser({10002, "13800000002", "secret", "Bob"}));
//   ASSERT_TRUE(stack.makeFriends(10001, 10002));   // API model and XMPP rosters
//   auto bob = stack.signedInPeer(10002);            // an XmppPeer, or nullptr
//   const QString roomId = stack.addRoom(room);       // in the model and on the MUC component
//
// The client's XMPP port is not part of "config": point it at stack.prosody().port() (or a
// TcpProxy in front of it) through its port setting.

#include <QString>

#include <memory>

#include "FakeApiServer.h"
#include "ProsodyFixture.h"
#include "XmppPeer.h"

class ServiceStack {
 public:
  explicit ServiceStack(ProsodyFixture::Options options = {});
  ~ServiceStack();

  // Starts Prosody, then the fake API (apiPort 0: a free port).
  bool start(quint16 apiPort = 0);
  void stop();
  QString errorString() const { return error_; }

  ProsodyFixture& prosody() { return prosody_; }
  FakeApiServer& api() { return api_; }
  FakeApiModel& model() { return api_.model(); }

  // Adds the user to the model and registers it on Prosody.
  bool addUser(const FakeUser& user);
  QString jidOf(qint64 userId) const;              // "10001@im.test"
  QString roomJidOf(const QString& roomJid) const;  // "<jid>@muc.im.test"
  QString xmppPasswordOf(qint64 userId);            // MD5 hex of the user's sign-in password

  // Friends in the model (status 2 both ways) and on Prosody (mutual presence subscription), as
  // the service's own friend handshake leaves them.
  bool makeFriends(qint64 a, qint64 b);

  // An XmppPeer signed in as the user; nullptr (and errorString()) when it cannot sign in.
  std::unique_ptr<XmppPeer> signedInPeer(qint64 userId, const QString& resource = QStringLiteral("peer"));

  // Adds the room to the model (the owner and the listed members become members) and creates it,
  // persistent, on the MUC component by letting its owner join once. Returns the room id, or an
  // empty text on failure.
  QString addRoom(const FakeRoom& room);

 private:
  ProsodyFixture prosody_;
  FakeApiServer api_;
  QString error_;
};
