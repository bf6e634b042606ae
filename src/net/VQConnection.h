#pragma once
// One HTTP request of the client: a form POST to the JSON API, a multipart upload, or the GET of a
// media file by its address. The API client creates it, sets its address, fields and file parts,
// sends it once with go() and hears the end through VQConnectionDelegate. Every request shares
// one QNetworkAccessManager; the timeout runs on the client's scheduler, so tests drive it by hand.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "VQScheduler.h"

class VQConnectionDelegate;
class QJsonArray;
class QJsonObject;
struct VQApiAnswer;

class VQConnection : public QObject, public std::enable_shared_from_this<VQConnection> {
  Q_OBJECT
 public:
  enum class Kind { FormPost, Upload, Download };

  struct Error {
    QNetworkReply::NetworkError code = QNetworkReply::NoError;
    int httpStatus = 0;    // 0 when no HTTP answer came
    QString description;   // for people: shown after the network alert's text
    bool answerTooLarge = false;  // an API answer over VQDownloadLimit::apiAnswerBytes(), dropped unread
    bool isSet() const { return code != QNetworkReply::NoError; }
  };

  // Default timeouts in seconds.
  static constexpr qint64 kFormPostTimeout = 15;
  static constexpr qint64 kMinUploadTimeout = 60;
  static constexpr qint64 kUploadBytesPerSecond = 20 * 1024;
  static constexpr qint64 kDownloadTimeout = 60;

  // The download limit of this request's kind (VQDownloadLimit): image, else voice, else video.
  qint64 downloadLimit() const;
  // What an answer of this request may bring: downloadLimit() for a media file, else the API's.
  qint64 answerLimit() const;

  VQConnection();
  ~VQConnection() override;

  // The one manager of the process, made on first use.
  static QNetworkAccessManager& sharedHttpSessionManager();

  // The request's action: the API path ("user/login"), or a media file's whole address.
  const QString& action() const { return action_; }
  void setAction(const QString& action) { action_ = action; }
  // The receiver of the result (weak). The request belongs to it: it is stopped when the receiver
  // is destroyed (receiverKey() stays the receiver's address for that, while toView() is cleared).
  QObject* toView() const { return toView_.data(); }
  void setToView(QObject* view) {
    toView_ = view;
    receiverKey_ = view;
  }
  const QObject* receiverKey() const { return receiverKey_; }

  // The request's own continuation: what it was made for (the conversation, row, member or upload)
  // is captured in it, and its answer goes there alone, never to the receiver's VQServerResult
  // callbacks. Set right after the endpoint made the request (answers arrive from the event loop).
  // A failed answer shows the standard alert only with FailureAlert::Shown; a transport failure
  // shows the network alert only with NetworkAlert::Shown.
  enum class FailureAlert { Silent, Shown };
  enum class NetworkAlert { Silent, Shown };
  using Continuation = std::function<void(const VQApiAnswer& answer)>;
  void then(Continuation done, FailureAlert failure = FailureAlert::Silent, NetworkAlert network = NetworkAlert::Silent);
  bool hasContinuation() const { return bool(continuation_); }
  // The common shape of a continuation: done with the answer's data object (null when none) on
  // success, failed on a failed answer or a transport failure, both told with their alert.
  // Nothing happens for a null request.
  static void expect(const std::shared_ptr<VQConnection>& request, std::function<void(const QJsonObject* dict)> done,
                     std::function<void()> failed = {});
  // Runs the continuation once (later answers, if any, find none); returns false without one.
  bool answer(const VQApiAnswer& answer);
  FailureAlert failureAlert() const { return failureAlert_; }
  NetworkAlert networkAlert() const { return networkAlert_; }
  // Where a downloaded voice clip or video was saved.
  const QString& downloadFile() const { return downloadFile_; }
  void setDownloadFile(const QString& path) { downloadFile_ = path; }
  const Error& error() const { return error_; }
  void setError(const Error& error) { error_ = error; }
  // The full address: base address + action + query text.
  const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }
  // Seconds; 0 or less selects the default of the request kind.
  qint64 timeout() const { return timeout_; }
  void setTimeout(qint64 seconds) { timeout_ = seconds; }
  qint64 uploadDataSize() const { return uploadDataSize_; }
  // MIME type of every file part; when empty at sending time it comes from the first part's name.
  const QString& mimeType() const { return mimeType_; }
  void setMimeType(const QString& type) { mimeType_ = type; }
  const QVariant& userData() const { return userData_; }
  void setUserData(const QVariant& data) { userData_ = data; }
  // The query text the request was made with ("" when none).
  const QString& param() const { return param_; }
  void setParam(const QString& param) { param_ = param; }
  VQConnectionDelegate* delegate() const { return delegate_; }
  void setDelegate(VQConnectionDelegate* delegate) { delegate_ = delegate; }

  // The answer of a post or upload as UTF-8 text (null when the bytes are not valid UTF-8).
  const QString& responseText() const { return responseText_; }
  // The answer's bytes (the file of a download).
  const QByteArray& responseBytes() const { return responseBytes_; }

  // Form fields, in the order first set; a null value is ignored, setting a field again replaces it.
  void setPostValue(const QVariant& value, const QString& key);
  QString postValue(const QString& key) const;  // null when absent
  const std::vector<std::pair<QString, QString>>& params() const { return params_; }
  // A file part from bytes in memory; null bytes are ignored.
  void setData(const QByteArray& data, const QString& key);
  // A file part streamed from a file when sent; false (and no part) when the file cannot be read.
  bool setFile(const QString& path, const QString& key);
  int partCount() const { return int(parts_.size()); }

  bool isImage() const;
  bool isAudio() const;
  bool isVideo() const;
  // Download for media addresses, upload when a file part exists, else form POST.
  Kind kind() const;
  // The timeout go() applies, in seconds.
  qint64 effectiveTimeout() const;
  // The MIME type a part's name suggests, or a null text.
  static QString getUploadDataMimeType(const QString& name);
  // The content types an upload answer may have (compared without parameters).
  static const QStringList& acceptedUploadContentTypes();

  // Sends the request; once.
  void go();
  // Cancels this request; no callback comes afterwards.
  void stop();
  bool isRunning() const { return !reply_.isNull() || failPending_; }

 private:
  struct Part {
    QString name;
    QByteArray bytes;
    QString path;  // streamed from here when set
    qint64 size = 0;
  };
  void normalRequestData();
  void upLoadRequestData();
  void downloadRequestData();
  void send(QNetworkReply* reply, Kind kind);
  void finished(Kind kind);
  void timedOut();
  void armTimeout();
  void cancelTimeout();
  void fail(const Error& error, Kind kind);
  void failLater(const Error& error, Kind kind);
  QString logLine() const;
  QByteArray formBody() const;

  QString action_;
  QPointer<QObject> toView_;
  const QObject* receiverKey_ = nullptr;
  Continuation continuation_;
  FailureAlert failureAlert_ = FailureAlert::Silent;
  NetworkAlert networkAlert_ = NetworkAlert::Silent;
  QString downloadFile_;
  Error error_;
  QString url_;
  qint64 timeout_ = 0;
  qint64 uploadDataSize_ = 0;
  QString mimeType_;
  QVariant userData_;
  QString param_;
  VQConnectionDelegate* delegate_ = nullptr;
  QString responseText_;
  QByteArray responseBytes_;
  std::vector<std::pair<QString, QString>> params_;
  std::vector<Part> parts_;

  QPointer<QNetworkReply> reply_;
  VQScheduler::TaskId timeoutTask_ = 0;
  bool timedOut_ = false;
  bool sent_ = false;
  bool failPending_ = false;
};

// What came back for a request with a continuation: a successful answer (its data object or
// list; both null when the data is neither), a failed answer (the parsed answer when it is a JSON
// object) or a transport failure (error() of the request).
struct VQApiAnswer {
  enum class Outcome { Success, Failed, ConnectError };
  Outcome outcome = Outcome::Success;
  VQConnection* request = nullptr;
  const QJsonObject* dict = nullptr;
  const QJsonArray* array = nullptr;

  bool succeeded() const { return outcome == Outcome::Success; }
};
