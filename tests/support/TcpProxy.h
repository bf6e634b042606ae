#pragma once
// A TCP relay on 127.0.0.1 for fault tests: point the client at port() instead of the real server,
// then cut every connection (the client sees its peer drop) or freeze the traffic (bytes are held in
// both directions, so pings go unanswered, until unfreeze).
//
//   TcpProxy proxy(prosody.address(), prosody.port());
//   ASSERT_TRUE(proxy.listen());
//   ... connect the client to 127.0.0.1:proxy.port() ...
//   proxy.cutAll();            // or proxy.setFrozen(true)

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

class TcpProxy : public QObject {
  Q_OBJECT
 public:
  TcpProxy(const QString& targetAddress, quint16 targetPort, QObject* parent = nullptr);
  ~TcpProxy() override;

  bool listen(quint16 port = 0);  // 0: a free port
  quint16 port() const { return server_.serverPort(); }

  // Aborts both sides of every open connection.
  void cutAll();
  // While frozen nothing is forwarded; what arrived meanwhile is passed on when it thaws.
  void setFrozen(bool frozen);
  bool isFrozen() const { return frozen_; }
  // While refusing, new connections are closed as soon as they are accepted.
  void setRefusing(bool refusing) { refusing_ = refusing; }

  int openConnections() const { return int(links_.size()); }
  int acceptedConnections() const { return accepted_; }

 signals:
  void connectionAccepted();

 private:
  struct Link;
  void onNewConnection();
  void pump(Link* link);
  void drop(Link* link);

  QTcpServer server_;
  QHostAddress targetAddress_;
  quint16 targetPort_;
  std::vector<std::unique_ptr<Link>> links_;
  bool frozen_ = false;
  bool refusing_ = false;
  int accepted_ = 0;
};
