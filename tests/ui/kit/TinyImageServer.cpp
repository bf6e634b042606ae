/*
 * Serves canned HTTP answers on loopback, driven by signals on the test's event loop. Each new
 * connection is read until its headers are complete, then its path is counted and looked up in the
 * route table. The answer goes out at once, or the socket waits in a list for that path until the
 * test releases it. One connection carries one request and is closed after the answer.
 */
#include "TinyImageServer.h"

#include <QBuffer>
#include <QColor>

TinyImageServer::TinyImageServer() {
  // Port 0 lets the system choose a free one, so url() has to ask the server for the number.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
      // The socket goes away on disconnect even while its answer is held; the list keeps guarded
      // pointers, which turn null then.
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QUrl TinyImageServer::url(const QString& path) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void TinyImageServer::route(const QString& path, int status, const QByteArray& body, bool held) {
  routes_[path] = {status, body, held};
}

void TinyImageServer::release(const QString& path) {
  // Cleared first, so that later requests for the path are answered at once. take() empties the
  // waiting list, so a second release answers nobody twice.
  routes_[path].held = false;
  for (const QPointer<QTcpSocket>& s : held_.take(path))
    if (s) answer(s, routes_.value(path));
}

// Sockets that closed while waiting still count, as their entries stay in the list until the
// release.
int TinyImageServer::heldCount(const QString& path) const { return held_.value(path).size(); }

QByteArray TinyImageServer::png(const QColor& color, int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void TinyImageServer::readRequest(QTcpSocket* socket) {
  // A request may arrive in pieces, so what has come so far is kept on the socket and joined with
  // the new bytes.
  QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  // The blank line ends the headers. The mark keeps data that arrives later from being counted or
  // answered as another request.
  if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
  socket->setProperty("answered", true);
  // "GET /a.png HTTP/1.1" splits into three parts, of which the second is the path.
  const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
  const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
  ++requests_[path];
  // A path without a route gets the default one: status 404 with an empty body. It has been
  // counted by then too.
  const Route route = routes_.value(path);
  if (route.held)
    held_[path].append(socket);
  else
    answer(socket, route);
}

void TinyImageServer::answer(QTcpSocket* socket, const Route& route) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + (route.status == 200 ? " OK" : " Error") +
                    "\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(route.body.size()) + "\r\n\r\n";
  socket->write(head + route.body);
  // Closes only after the bytes still waiting have been written, so the answer is not cut off.
  socket->disconnectFromHost();
}
