#pragma once
// The service's HTTP API, faked in the test process: a QTcpServer on 127.0.0.1 speaking enough
// HTTP/1.1 for Qt's network access manager (keep-alive, sized and chunked bodies, urlencoded and
// multipart forms). It records every request, answers from FakeApiModel, serves uploaded files and
// avatars back, and lets a test script any path (FakeApiScript). An address under none of its bases
// or a path nobody answers gets 404 and is recorded too, so a stray request fails a test.
//
// Addresses: apiUrl() for the calls, uploadUrl() for the two uploads, mediaUrl() for downloads and
// avatars; the "config" answer carries all three.
//
//   FakeApiServer api;
//   ASSERT_TRUE(api.listen());
//   api.model().addUser({10001, "13800000001", "secret", "Alice"});
//   ... point the client at api.apiUrl() ...
//   ASSERT_TRUE(api.waitForRequests("user/login"));
//   EXPECT_EQ(api.lastRequest("user/login")->field("password"), FakeApiModel::md5Hex("secret"));

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <map>
#include <memory>
#include <optional>

#include "FakeApiModel.h"
#include "FakeApiRequest.h"
#include "FakeApiScript.h"

class QTcpSocket;
struct HttpRequest;

class FakeApiServer : public QObject {
  Q_OBJECT
 public:
  explicit FakeApiServer(QObject* parent = nullptr);
  ~FakeApiServer() override;

  // Listens on 127.0.0.1 (port 0: a free one) and writes its addresses into the model's config.
  bool listen(quint16 port = 0);
  quint16 port() const { return server_.serverPort(); }
  QString baseUrl() const;    // "http://127.0.0.1:<port>/"
  QString apiUrl() const;     // baseUrl() + "api/"
  QString uploadUrl() const;  // baseUrl() + "upload/"
  QString mediaUrl() const;   // baseUrl() + "media/"
  // Addresses on this host and port that a hostile peer writes to reach beside the media folder
  // (the API, the uploads): dot segments plain and percent-encoded, encoded slashes and
  // backslashes, and the other folders themselves.
  QStringList addressesOutsideMedia() const;

  FakeApiModel& model() { return model_; }

  // Scripts by path below its base ("user/login", "upload/UploadServlet", "avatar/t/1/10001.jpg").
  void script(const QString& path, const FakeApiScript& answer);
  void clearScript(const QString& path);
  void clearScripts();
  void releaseHeld();  // sends every answer held by a negative delay
  int heldCount() const { return int(held_.size()); }

  const QList<FakeApiRequest>& requests() const { return requests_; }
  QList<FakeApiRequest> requests(const QString& path) const;
  std::optional<FakeApiRequest> lastRequest(const QString& path) const;
  int requestCount(const QString& path) const;
  // Runs the event loop until `count` requests for the path have arrived in all.
  bool waitForRequests(const QString& path, int count = 1, int timeoutMs = 5000) const;
  void clearRequests() { requests_.clear(); }

  int openConnections() const { return int(connections_.size()); }
  int acceptedConnections() const { return accepted_; }

 signals:
  void requestReceived(const FakeApiRequest& request);

 private:
  struct Connection;
  struct Answer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    bool chunked = false;
    bool drop = false;
  };
  struct Held {
    QPointer<QTcpSocket> socket;
    Answer answer;
    int record;
    bool keepAlive;
  };

  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void processNext(Connection* connection);
  FakeApiRequest record(const HttpRequest& http) const;
  Answer answerFor(const FakeApiRequest& request, const FakeApiScript* script);
  void deliver(QTcpSocket* socket, const Answer& answer, int record, bool keepAlive);

  QTcpServer server_;
  FakeApiModel model_;
  QMap<QString, FakeApiScript> scripts_;
  QList<FakeApiRequest> requests_;
  std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
  QList<Held> held_;
  int accepted_ = 0;
};
