#pragma once
// The client of the service's HTTP JSON API, one for the run. It makes a request for an action
// (choosing the base address), keeps the requests in flight, reads the answer envelope and tells
// the receiver through VQServerResult, shows the standard alerts unless the receiver silences
// them, and saves downloaded images, voice clips and videos.
//
// The answer envelope: {"resultCode": n, "resultMsg": text, "data": object | array}. A code of 0,
// an absent one, or one of 1,000,000 and above is a failure; any other code is a success.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <vector>

#include "VQConnection.h"
#include "VQConnectionDelegate.h"

class VQServer : public QObject, public VQConnectionDelegate {
  Q_OBJECT
 public:
  // The two paths that go to the upload server.
  static inline const QString kUploadServlet = QStringLiteral("upload/UploadServlet");
  static inline const QString kUploadAvatarServlet = QStringLiteral("upload/UploadAvatarServlet");

  VQServer();
  ~VQServer() override;

  // The API client of the run (the application installs its own; otherwise one is made on first
  // use and dropped between tests).
  static VQServer& current();
  static void setCurrent(VQServer* server);

  // --- Core ---
  // A new request for action: the API path (query text appended, which begins with "?") or a
  // media file's whole address. Null for an empty action. API requests are sent by the caller's
  // go() once its fields are added; media addresses are sent here at once. toView is held weakly.
  std::shared_ptr<VQConnection> addTask(const QString& action, const QString& param, QObject* toView);
  // A request without query or fields, sent at once (media addresses only once).
  std::shared_ptr<VQConnection> requestWithUrl(const QString& action, QObject* toView);
  // Stops and forgets every request of that receiver; nothing of them reaches it afterwards.
  // Requests of other receivers go on.
  void stopConnection(QObject* toView);
  const std::vector<std::shared_ptr<VQConnection>>& arrayConnections() const { return arrayConnections_; }

  // True when action is a whole address (http or https) that takes no base address.
  static bool isAbsoluteAddress(const QString& action);
  // The platform's MIME type for the path's extension; "application/octet-stream" when none.
  static QString getMIMETypeAtFilePath(const QString& path);
  // Where a downloaded image of that address is saved: <home>/tmp/t/ for small pictures ("/t/"
  // in the address), else <home>/tmp/o/, named by a hash of the whole address.
  static QString imagePathForAddress(const QString& address);
  // Where a downloaded voice clip or video is saved: <home>/tmp/<myUserId>/, named by a hash of
  // the whole address. Null when no usable user id is saved.
  static QString mediaPathForAddress(const QString& address);

  // VQConnectionDelegate
  void requestSuccess(VQConnection* task) override;
  void requestError(VQConnection* task) override;

  // The failure path of a failed answer: the receiver may silence the alert with failureText.
  void doError(VQConnection* task, const QJsonObject* dict, const QString& resultMsg, const QString& errorMsg);
  void doSaveImage(VQConnection* task);
  void doSaveVideoAudio(VQConnection* task);

  // --- Signed-in session ---
  // Sent as the form field "access_token" with every request but the sign-in, the configuration,
  // the uploads and media downloads; empty until a saved or new token is known.
  const QString& access_token() const { return access_token_; }
  void setAccess_token(const QString& token) { access_token_ = token; }
  // False at start; true once a sign-in succeeded, for the rest of the run.
  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool login) { isLogin_ = login; }
  // Seconds since 1970 when the user was last offline (room joins ask for history since then).
  double lastOfflineTime() const { return lastOfflineTime_; }
  void setLastOfflineTime(double seconds) { lastOfflineTime_ = seconds; }
  // The client's own position; 0 and never changed.
  double latitude() const { return latitude_; }
  void setLatitude(double degrees) { latitude_ = degrees; }
  double longitude() const { return longitude_; }
  void setLongitude(double degrees) { longitude_ = degrees; }

 private:
  std::shared_ptr<VQConnection> take(VQConnection* task);
  void forget(VQConnection* task);

  std::vector<std::shared_ptr<VQConnection>> arrayConnections_;
  QString access_token_;
  bool isLogin_ = false;
  double lastOfflineTime_ = 0;
  double latitude_ = 0;
  double longitude_ = 0;
};
