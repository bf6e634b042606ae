/*
 * Runs a local HTTP server that answers from scripts or the model and keeps each parsed request
 * for tests to inspect. Bytes go from onReadyRead() into the connection's parser; processNext()
 * takes complete requests out, records them, has answerFor() build the reply and passes it to
 * deliver(). A delayed or held reply marks its connection busy until deliver() clears the mark and
 * restarts processNext(), so replies keep the order of the requests. Each reply carries its
 * request's index in requests_, through which the status is filled in later. The addresses contain
 * the port, so listen() comes first.
 */
#include "FakeApiServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "HttpRequestParser.h"
#include "StackWait.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

struct FakeApiServer::Connection {
  QTcpSocket* socket = nullptr;
  HttpRequestParser parser;
  bool busy = false;  // an answer of this connection is delayed or held; later requests wait
};

namespace {
QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

QByteArray envelope(const QJsonValue& code, const QString& message, const QJsonValue& data) {
  QJsonObject json;
  if (!code.isUndefined()) json.insert(QStringLiteral("resultCode"), code);
  json.insert(QStringLiteral("resultMsg"), message);
  if (!data.isUndefined()) json.insert(QStringLiteral("data"), data);
  json.insert(QStringLiteral("currentTime"), QDateTime::currentMSecsSinceEpoch());
  return QJsonDocument(json).toJson(QJsonDocument::Compact);
}
}  // namespace

FakeApiServer::FakeApiServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &FakeApiServer::onNewConnection);
}

FakeApiServer::~FakeApiServer() {
  // The handlers capture this and would stay connected until the QObject base is destroyed, when
  // connections_ is already gone; a socket closing in between would reach dead members.
  for (auto& [socket, connection] : connections_) socket->disconnect(this);
}

bool FakeApiServer::listen(quint16 port) {
  if (!server_.listen(QHostAddress::LocalHost, port)) return false;
  // Filled in only after listening has succeeded: with port 0 the system picks the port, and the
  // addresses are built from it.
  QJsonObject& config = model_.config();
  config.insert(QStringLiteral("apiUrl"), apiUrl());
  config.insert(QStringLiteral("uploadUrl"), uploadUrl());
  config.insert(QStringLiteral("downloadUrl"), mediaUrl());
  config.insert(QStringLiteral("downloadAvatarUrl"), mediaUrl());
  model_.setMediaUrl(mediaUrl());
  return true;
}

QString FakeApiServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
QString FakeApiServer::apiUrl() const { return baseUrl() + QStringLiteral("api/"); }
QString FakeApiServer::uploadUrl() const { return baseUrl() + QStringLiteral("upload/"); }
QString FakeApiServer::mediaUrl() const { return baseUrl() + QStringLiteral("media/"); }

// Addresses that lie outside the media address or leave it through dot segments. record() decodes
// but does not resolve these: "media/%2e%2e/api/user/settings" is recorded with base "media" and
// path "../api/user/settings". The last entry lacks the closing slash, so it matches no base at
// all.
QStringList FakeApiServer::addressesOutsideMedia() const {
  const QString media = mediaUrl();
  return {
      media + "../api/user/settings?from=media",
      media + "%2e%2e/api/user/settings?from=media",
      media + ".%2E/api/user/settings?from=media",
      media + "x/..%2f..%2fapi/user/settings?from=media",
      media + "x/%5c..%5c..%5capi/user/settings?from=media",
      apiUrl() + "user/settings?from=media",
      uploadUrl() + "UploadServlet",
      baseUrl() + "media",
  };
}

void FakeApiServer::script(const QString& path, const FakeApiScript& answer) { scripts_.insert(path, answer); }
void FakeApiServer::clearScript(const QString& path) { scripts_.remove(path); }
void FakeApiServer::clearScripts() { scripts_.clear(); }

QList<FakeApiRequest> FakeApiServer::requests(const QString& path) const {
  QList<FakeApiRequest> found;
  for (const FakeApiRequest& r : requests_) {
    if (r.path == path) found << r;
  }
  return found;
}

std::optional<FakeApiRequest> FakeApiServer::lastRequest(const QString& path) const {
  for (auto it = requests_.crbegin(); it != requests_.crend(); ++it) {
    if (it->path == path) return *it;
  }
  return std::nullopt;
}

int FakeApiServer::requestCount(const QString& path) const { return requests(path).size(); }

// Counts every recorded request for the path, those from before the call included, and is
// satisfied by more than count.
bool FakeApiServer::waitForRequests(const QString& path, int count, int timeoutMs) const {
  return StackWait::until([&] { return requestCount(path) >= count; }, timeoutMs);
}

void FakeApiServer::onNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++accepted_;
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connections_[socket] = std::move(connection);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Queued: the socket may close while one of its requests is being answered.
    connect(
        socket, &QTcpSocket::disconnected, this,
        [this, socket] {
          connections_.erase(socket);
          socket->deleteLater();
        },
        Qt::QueuedConnection);
  }
}

void FakeApiServer::onReadyRead(QTcpSocket* socket) {
  // Cleanup is queued and erases the entry, so a late signal may find none.
  auto it = connections_.find(socket);
  if (it == connections_.end()) return;
  // Qt's client writes a request's head and body separately; with the server's acknowledgement
  // delayed, the body would wait 40 ms behind Nagle's rule on every kept-alive request.
  const int one = 1;
  ::setsockopt(int(socket->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
  it->second->parser.feed(socket->readAll());
  processNext(it->second.get());
}

void FakeApiServer::processNext(Connection* connection) {
  HttpRequest http;
  // Several requests may arrive in one read, or one in pieces, so this runs until the parser has
  // no complete request left. A busy connection stops the loop; what is still in the parser waits
  // for deliver() to call back.
  while (!connection->busy && connection->parser.next(&http)) {
    requests_.append(record(http));
    const int index = requests_.size() - 1;
    // A copy, since requests_ may grow and move its elements while the signal's receivers run. The
    // script is looked up after the signal, so a directly connected receiver can still set the one
    // for this very request.
    const FakeApiRequest request = requests_.at(index);
    emit requestReceived(request);

    std::optional<FakeApiScript> script;
    auto found = scripts_.find(request.path);
    if (found != scripts_.end()) {
      // Copied before the entry can be erased below. With times 2 the first request leaves 1 and
      // the second reaches 0 and removes the script; -1 is never counted down.
      script = found.value();
      // Used up: this request still gets it, the next one the model again.
      if (found->times > 0 && --found->times == 0) scripts_.erase(found);
    }
    // The answer is built now even when it goes out late, so the model's changes take effect on
    // arrival and a delay holds back only the reply.
    const Answer answer = answerFor(request, script ? &*script : nullptr);
    const int delay = script ? script->delayMs : 0;
    const bool keepAlive = http.keepAlive();
    if (delay == 0) {
      deliver(connection->socket, answer, index, keepAlive);
      continue;
    }
    connection->busy = true;
    // The pointer turns null if the socket is deleted during the wait, which deliver() checks for.
    QPointer<QTcpSocket> socket(connection->socket);
    if (delay < 0) {
      held_.append({socket, answer, index, keepAlive});
    } else {
      QTimer::singleShot(delay, this, [this, socket, answer, index, keepAlive] {
        deliver(socket, answer, index, keepAlive);
      });
    }
  }
  if (connection->parser.failed()) {
    connection->socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    connection->socket->disconnectFromHost();
  }
}

void FakeApiServer::releaseHeld() {
  // Emptied before delivering, because deliver() may go on to the connection's next request and
  // hold that one too; it then stays held until the next call.
  const QList<Held> held = held_;
  held_.clear();
  for (const Held& h : held) deliver(h.socket, h.answer, h.record, h.keepAlive);
}

FakeApiRequest FakeApiServer::record(const HttpRequest& http) const {
  FakeApiRequest request;
  request.method = QString::fromLatin1(http.method);
  request.headers = http.headers;
  request.body = http.body;
  QByteArray target = http.target;
  // Split before decoding, so an encoded question mark (%3F) stays part of the path. For example
  // "/api/user/login?a=1" gives base "api", path "user/login" and query "a=1".
  const int question = target.indexOf('?');
  if (question >= 0) {
    request.query = QString::fromUtf8(target.mid(question + 1));
    target.truncate(question);
  }
  const QString path = QUrl::fromPercentEncoding(target);
  for (const char* base : {"api", "upload", "media"}) {
    const QString prefix = QLatin1Char('/') + QLatin1String(base) + QLatin1Char('/');
    if (path.startsWith(prefix)) {
      request.base = QLatin1String(base);
      request.path = path.mid(prefix.size());
    }
  }
  if (request.base.isEmpty()) request.path = path.mid(1);

  const QByteArray contentType = http.header("content-type");
  if (contentType.toLower().startsWith("multipart/form-data")) {
    FormData::parseMultipart(http.body, FormData::boundaryOf(contentType), &request.parts);
    for (const FormPart& part : request.parts) {
      if (part.fileName.isEmpty()) request.fields.append({part.name, QString::fromUtf8(part.data)});
    }
  } else if (contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
    request.fields = FormData::parseUrlEncoded(http.body);
  }
  return request;
}

// A drop comes first and a fixed script second, and neither lets the model act. A script with
// modelAnswer adds only its delay and chunking here; its status and content type are not used.
FakeApiServer::Answer FakeApiServer::answerFor(const FakeApiRequest& request, const FakeApiScript* script) {
  Answer answer;
  if (script && script->dropConnection) {
    answer.drop = true;
    return answer;
  }
  if (script && !script->modelAnswer) {
    answer.status = script->status;
    answer.contentType = script->contentType;
    answer.chunked = script->chunked;
    answer.body = script->rawBody ? *script->rawBody : envelope(script->code, script->message, script->data);
    return answer;
  }
  if (script) answer.chunked = script->chunked;
  if (request.base == QLatin1String("media")) {
    // A path with no stored file falls through to the 404 below.
    if (const FakeStoredFile* file = model_.media(request.path)) {
      answer.contentType = file->contentType.toUtf8();
      answer.body = file->data;
      return answer;
    }
  } else {
    const FakeApiAnswer result = model_.answer(request);
    if (result.known) {
      answer.contentType = "application/json; charset=utf-8";
      answer.body = envelope(result.code, result.message, result.data);
      return answer;
    }
  }
  answer.status = 404;
  answer.contentType = "text/plain";
  answer.body = "no such address on the fake API";
  return answer;
}

void FakeApiServer::deliver(QTcpSocket* socket, const Answer& answer, int record, bool keepAlive) {
  if (!socket) return;  // the client gave up on the connection meanwhile
  // Set before anything is written, so a client that has the reply finds the status recorded. A
  // dropped request keeps 0.
  if (record < requests_.size()) requests_[record].status = answer.drop ? 0 : answer.status;
  if (answer.drop) {
    socket->abort();
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
  head += "Content-Type: " + answer.contentType + "\r\n";
  head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  QByteArray body;
  if (answer.chunked) {
    head += "Transfer-Encoding: chunked\r\n";
    // Two chunks where there is enough to split, so readers must join them.
    const int half = answer.body.size() / 2;
    // A body of 5 bytes goes out as chunks of 2 and 3. With 1 byte the first half is empty and
    // must be skipped, because a chunk of size 0 would end the body early. Sizes are written in
    // hex, so 16 bytes are announced as "10".
    for (const QByteArray& chunk : {answer.body.left(half), answer.body.mid(half)}) {
      if (chunk.isEmpty()) continue;
      body += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    body += "0\r\n\r\n";
  } else {
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    body = answer.body;
  }
  socket->write(head + "\r\n" + body);
  if (!keepAlive) socket->disconnectFromHost();

  // An immediate reply finds busy unset and returns to the loop in processNext() that called it.
  // Only a late reply clears the mark and resumes the requests waiting behind it.
  auto it = connections_.find(socket);
  if (it == connections_.end() || !it->second->busy) return;
  it->second->busy = false;
  processNext(it->second.get());
}
