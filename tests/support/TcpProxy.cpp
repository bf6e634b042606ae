/*
 * Relays bytes between each accepted client socket and an upstream socket of its own. A new
 * connection becomes a Link, whose signals lead to pump() while both sides live and to drop() when
 * either closes or the upstream cannot be reached. Handlers hold raw Link pointers, so a Link's
 * sockets are disconnected from the proxy before the Link is destroyed.
 */
#include "TcpProxy.h"

#include <QTcpSocket>

#include <algorithm>

struct TcpProxy::Link {
  QTcpSocket* client = nullptr;  // accepted from the caller; owned by the server
  std::unique_ptr<QTcpSocket> upstream = std::make_unique<QTcpSocket>();
  bool upstreamUp = false;
};

TcpProxy::TcpProxy(const QString& targetAddress, quint16 targetPort, QObject* parent)
    : QObject(parent), targetAddress_(targetAddress), targetPort_(targetPort) {
  connect(&server_, &QTcpServer::newConnection, this, &TcpProxy::onNewConnection);
}

TcpProxy::~TcpProxy() {
  // Sockets go before the server that owns the accepted ones, without calling back into us.
  for (auto& link : links_) {
    link->client->disconnect(this);
    link->upstream->disconnect(this);
    link->client->abort();
    link->upstream->abort();
  }
  links_.clear();
}

bool TcpProxy::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

void TcpProxy::onNewConnection() {
  while (QTcpSocket* client = server_.nextPendingConnection()) {
    // Refused connections count too, though they get no Link and emit no signal.
    ++accepted_;
    if (refusing_) {
      client->abort();
      client->deleteLater();
      continue;
    }
    auto link = std::make_unique<Link>();
    // The vector holds pointers, so this address stays valid when links_ grows or shrinks.
    Link* raw = link.get();
    raw->client = client;
    links_.push_back(std::move(link));
    connect(client, &QTcpSocket::readyRead, this, [this, raw] { pump(raw); });
    connect(client, &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
    connect(raw->upstream.get(), &QTcpSocket::connected, this, [this, raw] {
      raw->upstreamUp = true;
      pump(raw);
    });
    connect(raw->upstream.get(), &QTcpSocket::readyRead, this, [this, raw] { pump(raw); });
    connect(raw->upstream.get(), &QTcpSocket::disconnected, this, [this, raw] { drop(raw); });
    connect(raw->upstream.get(), &QTcpSocket::errorOccurred, this, [this, raw](QAbstractSocket::SocketError) {
      // A failed connection attempt emits no disconnected(), so the error must end the link; once
      // the upstream is up, disconnected() does that.
      if (!raw->upstreamUp) drop(raw);
    });
    raw->upstream->connectToHost(targetAddress_, targetPort_);
    emit connectionAccepted();
  }
}

void TcpProxy::pump(Link* link) {
  // The connected handler and setFrozen(false) call pump() again, since readyRead may not repeat
  // for bytes already waiting.
  if (frozen_ || !link->upstreamUp) return;  // bytes wait in the sockets' read buffers
  if (link->client->bytesAvailable() > 0) link->upstream->write(link->client->readAll());
  if (link->upstream->bytesAvailable() > 0) link->client->write(link->upstream->readAll());
}

void TcpProxy::drop(Link* link) {
  auto it = std::find_if(links_.begin(), links_.end(), [link](const auto& l) { return l.get() == link; });
  // A link already removed is only compared by address here, not dereferenced.
  if (it == links_.end()) return;
  // Taken out of the vector first, so openConnections() no longer counts it and the Link lives
  // until this method ends.
  std::unique_ptr<Link> owned = std::move(*it);
  links_.erase(it);
  owned->client->disconnect(this);
  owned->upstream->disconnect(this);
  // Whatever one side said before it closed still reaches the other side.
  if (!frozen_ && owned->upstreamUp) {
    if (owned->client->bytesAvailable() > 0) owned->upstream->write(owned->client->readAll());
    if (owned->upstream->bytesAvailable() > 0) owned->client->write(owned->upstream->readAll());
  }
  owned->client->disconnectFromHost();
  owned->upstream->disconnectFromHost();
  owned->client->deleteLater();
  // Released because drop() can run inside a signal of this very socket, which must outlive its
  // own handler.
  owned->upstream.release()->deleteLater();
}

void TcpProxy::cutAll() {
  while (!links_.empty()) {
    Link* link = links_.back().get();
    // abort() emits disconnected() at once; still connected, it would enter drop() and erase the
    // link this loop is using.
    link->client->disconnect(this);
    link->upstream->disconnect(this);
    link->client->abort();
    link->upstream->abort();
    link->client->deleteLater();
    link->upstream.release()->deleteLater();
    links_.pop_back();
  }
}

void TcpProxy::setFrozen(bool frozen) {
  frozen_ = frozen;
  if (frozen_) return;
  for (auto& link : links_) pump(link.get());
}
