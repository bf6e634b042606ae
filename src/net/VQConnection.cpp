/*
 * Sends one HTTP request and reports its end exactly through the delegate. Address, fields and
 * parts must be set before go(), which picks one of three senders by kind(); the form, upload and
 * download paths then meet in send(), which limits the answer's size, hooks up finished() and
 * starts the timeout. finished() turns the reply into either stored bytes and text or an Error,
 * and tells the delegate. A stored continuation is not run from that path: it waits until answer()
 * is called. reply_ and failPending_ mark a request as still open, and stop() clears both so that
 * nothing is reported later.
 */
#include "VQConnection.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QUrl>

#include "VQConnectionDelegate.h"
#include "VQDownloadLimit.h"
#include "VQLog.h"
#include "VQValueReader.h"

namespace {
// Null means the bytes are not valid UTF-8, which includes a multi-byte character cut off at the
// end; an empty but valid answer gives "" instead, so callers can tell the two apart.
QString decodeUtf8(const QByteArray& bytes) {
  QTextCodec::ConverterState state;
  const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
  if (state.invalidChars > 0 || state.remainingChars > 0) return QString();
  return text.isNull() ? QStringLiteral("") : text;
}

// A name inside a quoted header parameter: no quote, backslash or line break may end it early.
QString quotedParameter(const QString& text) {
  // Only the four dangerous characters are percent-encoded, everything else stays readable: a"b
  // becomes "a%22b" with its surrounding quotes.
  QString out;
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
      out += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
    else
      out += c;
  }
  return QLatin1Char('"') + out + QLatin1Char('"');
}

// Reduces a header to the form used in acceptedUploadContentTypes(): "Text/HTML; charset=utf-8"
// becomes "text/html", and a missing header becomes an empty text.
QString bareContentType(const QVariant& header) {
  return header.toString().section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}
}  // namespace

VQConnection::VQConnection() = default;

VQConnection::~VQConnection() { stop(); }

QNetworkAccessManager& VQConnection::sharedHttpSessionManager() {
  // The static pointer is filled once by the lambda and the manager is not deleted at exit, so
  // replies that are still alive then do not lose it.
  static QNetworkAccessManager* manager = [] {
    auto* m = new QNetworkAccessManager();
    // Redirects are followed, but never from https to plain http.
    m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return m;
  }();
  return *manager;
}

void VQConnection::then(Continuation done, FailureAlert failure, NetworkAlert network) {
  continuation_ = std::move(done);
  failureAlert_ = failure;
  networkAlert_ = network;
}

void VQConnection::expect(const std::shared_ptr<VQConnection>& request, std::function<void(const QJsonObject*)> done,
                          std::function<void()> failed) {
  if (!request) return;
  // The lambda holds the two callbacks but not the request; capturing the shared pointer here
  // would make the request own itself until answered or stopped.
  request->then([done = std::move(done), failed = std::move(failed)](const VQApiAnswer& a) {
    if (a.succeeded()) {
      if (done) done(a.dict);
    } else if (failed) {
      failed();
    }
  }, FailureAlert::Shown, NetworkAlert::Shown);
}

bool VQConnection::answer(const VQApiAnswer& answer) {
  if (!continuation_) return false;
  // Taken out first: the continuation may drop the last reference to this request.
  const Continuation done = std::move(continuation_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; otherwise
  // hasContinuation() and a second answer() could not be relied on.
  continuation_ = nullptr;
  const auto keep = weak_from_this().lock();
  done(answer);
  return true;
}

void VQConnection::setPostValue(const QVariant& value, const QString& key) {
  if (!value.isValid() || value.isNull()) return;
  QString text = VQValueReader::textValue(QJsonValue::fromVariant(value));
  // Values for which textValue() gives no text fall back to the variant's own conversion.
  if (text.isNull()) text = value.toString();
  for (auto& p : params_) {
    if (p.first == key) {
      p.second = text;
      return;
    }
  }
  params_.emplace_back(key, text);
}

QString VQConnection::postValue(const QString& key) const {
  for (const auto& p : params_)
    if (p.first == key) return p.second;
  return QString();
}

void VQConnection::setData(const QByteArray& data, const QString& key) {
  if (data.isNull()) return;
  // The path stays empty, which is how upLoadRequestData() knows to send the bytes from memory.
  Part part{key, data, QString(), data.size()};
  for (auto& p : parts_) {
    if (p.name == key) {
      p = part;
      uploadDataSize_ = part.size;
      return;
    }
  }
  parts_.push_back(part);
  uploadDataSize_ = part.size;
}

bool VQConnection::setFile(const QString& path, const QString& key) {
  // Opening the file here only proves that it is readable and gives its size for the timeout; the
  // probe closes on return and the file is opened again when sent.
  QFile probe(path);
  if (path.isEmpty() || !QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly)) return false;
  Part part{key, QByteArray(), path, probe.size()};
  for (auto& p : parts_) {
    if (p.name == key) {
      p = part;
      uploadDataSize_ = part.size;
      return true;
    }
  }
  parts_.push_back(part);
  uploadDataSize_ = part.size;
  return true;
}

bool VQConnection::isImage() const {
  return action_.contains(QLatin1String(".jpg")) || action_.contains(QLatin1String(".png")) ||
         action_.contains(QLatin1String(".gif"));
}

bool VQConnection::isAudio() const {
  return action_.contains(QLatin1String(".mp3")) || action_.contains(QLatin1String(".amr")) ||
         action_.contains(QLatin1String(".wav"));
}

bool VQConnection::isVideo() const {
  const QString lower = action_.toLower();
  return lower.contains(QLatin1String(".mp4")) || lower.contains(QLatin1String(".qt")) ||
         lower.contains(QLatin1String(".mpg")) || lower.contains(QLatin1String(".avi"));
}

// The media tests come first, so an action with a media extension is a download even when file
// parts were added.
VQConnection::Kind VQConnection::kind() const {
  if (isImage() || isVideo() || isAudio()) return Kind::Download;
  if (!parts_.empty()) return Kind::Upload;
  return Kind::FormPost;
}

qint64 VQConnection::effectiveTimeout() const {
  if (timeout_ > 0) return timeout_;
  switch (kind()) {
    case Kind::FormPost:
      return kFormPostTimeout;
    case Kind::Download:
      return kDownloadTimeout;
    case Kind::Upload: {
      // Uploads get time by size, at 20 KiB per second with whole-number division: 10 MiB is 10240
      // KiB and gets 512 seconds, while anything up to 1200 KiB keeps the 60-second minimum.
      qint64 total = 0;
      for (const auto& p : parts_) total += p.size;
      const qint64 seconds = total / 1024 / 20;
      return seconds <= kMinUploadTimeout ? kMinUploadTimeout : seconds;
    }
  }
  return kFormPostTimeout;
}

QString VQConnection::getUploadDataMimeType(const QString& name) {
  if (name.contains(QLatin1String(".jpg")) || name.contains(QLatin1String("image"))) return QStringLiteral("image/jpeg");
  if (name.contains(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (name.contains(QLatin1String(".mp3"))) return QStringLiteral("audio/mpeg");
  if (name.contains(QLatin1String(".qt"))) return QStringLiteral("video/quicktime");
  if (name.contains(QLatin1String(".mp4"))) return QStringLiteral("video/mp4");
  if (name.contains(QLatin1String(".amr"))) return QStringLiteral("audio/amr");
  if (name.contains(QLatin1String(".gif"))) return QStringLiteral("image/gif");
  return QString();
}

const QStringList& VQConnection::acceptedUploadContentTypes() {
  static const QStringList types = {
      QStringLiteral("application/json"), QStringLiteral("text/html"),  QStringLiteral("image/jpeg"),
      QStringLiteral("image/png"),        QStringLiteral("image/gif"),  QStringLiteral("application/octet-stream"),
      QStringLiteral("text/json"),        QStringLiteral("video/mp4"), QStringLiteral("video/quicktime"),
  };
  return types;
}

void VQConnection::go() {
  // sent_ is not reset by stop(), so a stopped or finished request cannot be sent again; a retry
  // needs a new object.
  if (sent_) return;
  sent_ = true;
  switch (kind()) {
    case Kind::Download:
      downloadRequestData();
      break;
    case Kind::Upload:
      upLoadRequestData();
      break;
    case Kind::FormPost:
      normalRequestData();
      break;
  }
}

QString VQConnection::logLine() const {
  QString line = QStringLiteral("urlStr = ") + url_;
  if (!url_.contains(QLatin1Char('?'))) line += QLatin1Char('?');
  for (const auto& p : params_)
    line += QStringLiteral("&%1=%2").arg(p.first, p.second);  // the log handler masks the secret fields
  return line;
}

// Names and values are encoded separately, so that an "&" or "=" inside a value cannot split the
// field: the value "a b&c" is sent as a%20b%26c.
QByteArray VQConnection::formBody() const {
  QByteArray body;
  for (const auto& p : params_) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
  }
  return body;
}

void VQConnection::normalRequestData() {
  qInfo().noquote() << logLine();
  QNetworkRequest request{QUrl(url_)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  send(sharedHttpSessionManager().post(request, formBody()), Kind::FormPost);
}

void VQConnection::upLoadRequestData() {
  auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto& p : params_) {
    QHttpPart field;
    field.setHeader(QNetworkRequest::ContentDispositionHeader,
                    QStringLiteral("form-data; name=") + quotedParameter(p.first));
    field.setBody(p.second.toUtf8());
    multipart->append(field);
  }
  for (const auto& p : parts_) {
    // The type is settled once and then kept for all later parts: an explicit one wins, otherwise
    // the first part name that suggests one decides.
    if (mimeType_.isEmpty()) mimeType_ = getUploadDataMimeType(p.name);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=%1; filename=%1").arg(quotedParameter(p.name)));
    // Every caller names a type; a part without one still goes as plain bytes.
    file.setHeader(QNetworkRequest::ContentTypeHeader,
                   mimeType_.isEmpty() ? QStringLiteral("application/octet-stream") : mimeType_);
    if (!p.path.isEmpty()) {
      // The body device is read while the upload runs, so it must outlive this function; as a
      // child of the multipart it is deleted together with it.
      auto* device = new QFile(p.path, multipart);
      if (!device->open(QIODevice::ReadOnly)) {
        // No reply exists yet to own the multipart, so it is deleted here, along with any files
        // already opened for earlier parts.
        delete multipart;
        failLater({QNetworkReply::ContentNotFoundError, 0, QStringLiteral("The file to upload cannot be read.")},
                  Kind::Upload);
        return;
      }
      file.setBodyDevice(device);
    } else {
      file.setBody(p.bytes);
    }
    multipart->append(file);
  }
  QNetworkRequest request{QUrl(url_)};
  QNetworkReply* reply = sharedHttpSessionManager().post(request, multipart);
  // The network manager does not take ownership of the multipart, and it must last as long as the
  // transfer; finished() and stop() release it by deleting the reply.
  multipart->setParent(reply);
  send(reply, Kind::Upload);
}

void VQConnection::downloadRequestData() {
  const QUrl address(url_);
  const QString scheme = address.scheme().toLower();
  // Media addresses come from peers' messages: only the web's own schemes are fetched.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
    failLater({QNetworkReply::ProtocolUnknownError, 0, QStringLiteral("Only http and https addresses are fetched.")},
              Kind::Download);
    return;
  }
  send(sharedHttpSessionManager().get(QNetworkRequest(address)), Kind::Download);
}

qint64 VQConnection::downloadLimit() const {
  if (isImage()) return VQDownloadLimit::kImageBytes;
  if (isAudio()) return VQDownloadLimit::kVoiceBytes;
  return VQDownloadLimit::kVideoBytes;
}

// Depends on kind(), so the action and parts must not change between sending and finished(), which
// asks again for the error text.
qint64 VQConnection::answerLimit() const {
  return kind() == Kind::Download ? downloadLimit() : VQDownloadLimit::apiAnswerBytes();
}

void VQConnection::send(QNetworkReply* reply, Kind kind) {
  reply_ = reply;
  VQDownloadLimit::limit(reply, answerLimit());
  // The kind is captured at sending time, so the result is handled the way the request was sent.
  // With this as context, the connection ends when the request is destroyed.
  connect(reply, &QNetworkReply::finished, this, [this, kind] { finished(kind); });
  armTimeout();
}

void VQConnection::armTimeout() {
  // The scheduler counts in milliseconds: the 15 seconds of a form post become 15000.
  timeoutTask_ = VQScheduler::current().schedule(int(effectiveTimeout() * 1000), [this] { timedOut(); }, this);
}

void VQConnection::cancelTimeout() {
  if (timeoutTask_) VQScheduler::current().cancel(timeoutTask_);
  timeoutTask_ = 0;
}

void VQConnection::timedOut() {
  // The task has already fired, so its id is dropped and cancelTimeout() will not try to cancel
  // it.
  timeoutTask_ = 0;
  if (!reply_) return;
  // Set before abort(), because abort() emits finished at once and finished() reads this flag to
  // report a timeout rather than a cancelled operation.
  timedOut_ = true;
  reply_->abort();  // finished() follows and reports the timeout
}

void VQConnection::finished(Kind kind) {
  QNetworkReply* reply = reply_.data();
  if (!reply) return;
  // Cleared before anyone is told, so isRunning() is already false in the delegate's callback and
  // a stop() made there finds no reply to abort.
  reply_.clear();
  cancelTimeout();
  reply->deleteLater();
  // The delegate may drop its last reference to this request while it is being told.
  const auto keep = weak_from_this().lock();

  Error error;
  error.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The order of these tests decides which reason is reported: size first, then timeout, then the
  // transfer's own error, then the HTTP status, and for uploads the content type. An oversized
  // answer is not read at all.
  const bool tooLarge = VQDownloadLimit::exceeded(reply);
  const QByteArray bytes = tooLarge ? QByteArray() : reply->readAll();
  if (tooLarge) {
    error.code = QNetworkReply::UnknownContentError;
    error.answerTooLarge = kind != Kind::Download;
    error.description = (kind == Kind::Download ? QStringLiteral("The file is larger than %1 bytes.")
                                                : QStringLiteral("The server's answer is larger than %1 bytes."))
                            .arg(answerLimit());
  } else if (timedOut_) {
    error.code = QNetworkReply::TimeoutError;
    error.description = QStringLiteral("The request timed out.");
  } else if (reply->error() != QNetworkReply::NoError) {
    error.code = reply->error();
    error.description = reply->errorString();
  } else if (error.httpStatus < 200 || error.httpStatus > 299) {
    // A reply without a status attribute counts as 0 and so also ends here, as an error.
    error.code = QNetworkReply::ProtocolFailure;
    error.description = QStringLiteral("The server answered with status %1.").arg(error.httpStatus);
  } else if (kind == Kind::Upload) {
    const QString type = bareContentType(reply->header(QNetworkRequest::ContentTypeHeader));
    // An upload answer with neither a type nor a body passes as success; a body without a type is
    // refused.
    if (!acceptedUploadContentTypes().contains(type) && !(type.isEmpty() && bytes.isEmpty())) {
      error.code = QNetworkReply::UnknownContentError;
      error.description = QStringLiteral("The server answered with the unexpected content type \"%1\".").arg(type);
    }
  }
  if (error.isSet()) {
    fail(error, kind);
    return;
  }

  responseBytes_ = bytes;
  // A download keeps only its bytes; posts and uploads also get their text, which is null for
  // invalid UTF-8 although the request still counts as successful.
  switch (kind) {
    case Kind::FormPost:
      responseText_ = decodeUtf8(bytes);
      qInfo().noquote() << "requestSuccess";
      break;
    case Kind::Upload:
      responseText_ = decodeUtf8(bytes);
      qInfo().noquote() << QStringLiteral("responseObject = %1, task = %2").arg(responseText_, url_);
      qInfo().noquote() << "requestSuccess";
      break;
    case Kind::Download:
      qInfo().noquote() << "downloadSuccess";
      break;
  }
  if (delegate_) delegate_->requestSuccess(this);
}

void VQConnection::fail(const Error& error, Kind kind) {
  // Holds the request until this function returns, in case the delegate releases it; failLater()
  // arrives here without the guard that finished() takes.
  const auto keep = weak_from_this().lock();
  error_ = error;
  switch (kind) {
    case Kind::FormPost:
      qInfo().noquote() << QStringLiteral("%1:requestFailed").arg(url_);
      break;
    case Kind::Upload:
      qInfo().noquote() << QStringLiteral("error = %1").arg(error.description);
      break;
    case Kind::Download:
      qInfo().noquote() << QStringLiteral("error ---- %1").arg(error.description);
      break;
  }
  if (delegate_) delegate_->requestError(this);
}

void VQConnection::failLater(const Error& error, Kind kind) {
  // Reported from the event loop, as a failed transfer would be: the caller is still setting up.
  failPending_ = true;
  // Queued with this as context, so the call is discarded if the request is destroyed first. If it
  // was only stopped, the call still runs but finds failPending_ false and reports nothing.
  QMetaObject::invokeMethod(
      this,
      [this, error, kind] {
        if (!failPending_) return;
        failPending_ = false;
        fail(error, kind);
      },
      Qt::QueuedConnection);
}

void VQConnection::stop() {
  continuation_ = nullptr;
  failPending_ = false;
  cancelTimeout();
  if (QNetworkReply* reply = reply_.data()) {
    // The reply is forgotten and disconnected before abort(), since abort() emits finished
    // immediately and would otherwise report an error for a request that was cancelled on purpose.
    reply_.clear();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}
