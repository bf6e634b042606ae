#pragma once
// A small HTTP server on loopback for the image cache tests: answers GET by path from a table,
// counts the requests, and can hold an answer back until the test releases it.

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

class TinyImageServer : public QObject {
 public:
  TinyImageServer();
  QUrl url(const QString& path) const;
  // path answers with status and body; held answers wait for release(path).
  void route(const QString& path, int status, const QByteArray& body, bool held = false);
  void release(const QString& path);
  int requests(const QString& path) const { return requests_.value(path); }
  int heldCount(const QString& path) const;

  static QByteArray png(const QColor& color, int side = 8);

 private:
  struct Route {
    int status = 404;
    QByteArray body;
    bool held = false;
  };
  void readRequest(QTcpSocket* socket);
  static void answer(QTcpSocket* socket, const Route& route);
  QTcpServer server_;
  QHash<QString, Route> routes_;
  QHash<QString, int> requests_;
  QHash<QString, QList<QPointer<QTcpSocket>>> held_;
};
