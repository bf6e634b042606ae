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
#include <QSet>
#include <QString>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <vector>

#include "VQApiPaths.h"
#include "VQConnection.h"
#include "VQConnectionDelegate.h"
#include "VQUserObject.h"

class QImage;
class QObject;
class roomData;
class searchData;

class VQServer : public QObject, public VQConnectionDelegate {
  Q_OBJECT
 public:
  // The two paths that go to the upload server.
  static inline const QString kUploadServlet = VQApiPaths::kUploadServlet;
  static inline const QString kUploadAvatarServlet = VQApiPaths::kUploadAvatarServlet;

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
  // Requests of other receivers go on. A receiver's destruction does this by itself.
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

  // --- Endpoints ---
  // A new request: its path goes into VQApiPaths.h, its endpoint here builds it from that path
  // (tokenTask or addTask, then the fields, then send), and the caller hands the returned request
  // its continuation with what it is for captured:
  //   VQConnection::expect(server.getRoom(id, this), [this, id](const QJsonObject* d) { ... });
  // The caller passes itself as receiver, so the request ends when the caller goes.
  // Each makes its request, adds its fields and sends it. The answer goes to the request's own
  // continuation when the caller gave it one (VQConnection::then), else to the receiver's
  // VQServerResult callbacks. A null id of a guarded method sends nothing (null result).
  // "access_token" goes with every one but "config", "user/login" and the uploads.
  static constexpr int kPageSize = 12;

  std::shared_ptr<VQConnection> getSetting(QObject* toView);                       // "config"
  std::shared_ptr<VQConnection> getUser(const QString& userId, QObject* toView);   // guarded
  std::shared_ptr<VQConnection> updateUser(const VQUserObject& user, QObject* toView);
  std::shared_ptr<VQConnection> getFriendSettings(const QString& userId, QObject* toView);
  // The three values as given ("1" / "0"); an invalid value leaves its field out.
  std::shared_ptr<VQConnection> changeFriendSetting(const QVariant& friendsVerify, const QVariant& allowAtt,
                                                    const QVariant& allowGreet, QObject* toView);

  std::shared_ptr<VQConnection> listAttention(int page, const QString& userId, QObject* toView);
  std::shared_ptr<VQConnection> addAttention(const QString& userId, QObject* toView);    // guarded
  std::shared_ptr<VQConnection> delFriend(const QString& userId, QObject* toView);       // guarded
  std::shared_ptr<VQConnection> addBlacklist(const QString& userId, QObject* toView);    // guarded
  std::shared_ptr<VQConnection> delBlacklist(const QString& userId, QObject* toView);    // guarded
  // criteria may be null. With nearOnly the position goes too: the given one when both values
  // differ from 0, else the client's own.
  std::shared_ptr<VQConnection> nearbyUser(const searchData* criteria, bool nearOnly, double lat, double lng,
                                           int page, QObject* toView);

  std::shared_ptr<VQConnection> listRoom(int page, QObject* toView);
  std::shared_ptr<VQConnection> listHisRoom(int page, int pageSize, QObject* toView);
  std::shared_ptr<VQConnection> getRoom(const QString& roomId, QObject* toView);
  std::shared_ptr<VQConnection> addRoom(const roomData& room, bool isPublic, QObject* toView);
  std::shared_ptr<VQConnection> updateRoom(const roomData& room, QObject* toView);        // the name
  std::shared_ptr<VQConnection> updateRoomNotify(const roomData& room, QObject* toView);  // the notice
  std::shared_ptr<VQConnection> delRoom(const QString& roomId, QObject* toView);
  std::shared_ptr<VQConnection> addRoomMember(const QString& roomId, const QString& userId, const QString& nickName,
                                              QObject* toView);
  // Nothing is sent for an empty list.
  std::shared_ptr<VQConnection> addRoomMember(const QString& roomId, const QStringList& userArray, QObject* toView);
  std::shared_ptr<VQConnection> delRoomMember(const QString& roomId, qint64 userId, QObject* toView);
  std::shared_ptr<VQConnection> getRoomMember(const QString& roomId, qint64 userId, QObject* toView);

  // The file streamed from its path, in a part named key; userData is the file's name. Nothing
  // for a null path; a file that cannot be read goes without its part.
  std::shared_ptr<VQConnection> uploadFile(const QString& path, const QString& key, QObject* toView);
  // The image as JPEG (quality 85) in the part "file.jpg".
  std::shared_ptr<VQConnection> uploadHeadImage(const QString& userId, const QImage& image, QObject* toView);

  // --- Signed-in session ---
  // The keys of the saved session. The two secrets live in the credential store only.
  static inline const QString kMyToken = QStringLiteral("myToken");
  static inline const QString kMyUserPassword = QStringLiteral("myUserPassword");
  // The application's identifier sent with the sign-in.
  static inline const QString kAppId = QStringLiteral("vqchat");

  // The signed-in user ("me" everywhere); before any sign-in, the last user's saved ids.
  const VQUserPtr& myself() const { return myself_; }
  void setMyself(const VQUserPtr& user) { myself_ = user; }

  // Sends "user/login" with the digests of the user's telephone and password (never the token).
  std::shared_ptr<VQConnection> login(const VQUserPtr& user, QObject* toView);
  // Completes a successful sign-in with the answer's data: fills myself, keeps the session,
  // creates the user's attachment folder and asks the XMPP session to log in 1.0 s later.
  void doLoginOK(const QJsonObject& data, const VQUserPtr& user);
  // Copies the sign-in answer's user into myself.
  void doSaveUser(const QJsonObject& data);
  // Writes and reads the saved session: the token and password in the credential store, the
  // ids, telephone and nickname in the user defaults; an empty value removes its entry.
  void saveDefaultSetting();
  // The own nickname the service has just accepted: myself and the saved session take it, so
  // everything sent from now on names the user by it.
  void setMyNickname(const QString& nickname);
  // The secrets come from the credential store without waiting for it: until both answered,
  // savedSessionRead() is false. A sign-in saved meanwhile is not overwritten by the old ones.
  void readDefaultSetting();
  bool savedSessionRead() const { return secretsPending_ == 0; }
  // Runs done once the saved secrets are in (at once when they are), unless context is gone.
  void whenSavedSessionRead(QObject* context, std::function<void()> done);
  // True when the setting "specialAccountTelephone" is not empty and is telephone.
  static bool isSpecialAccount(const QString& telephone);

  // The avatar addresses of a user id (text or number).
  static QString smallAvatarAddress(const QVariant& userId);
  static QString largeAvatarAddress(const QVariant& userId);
  // Shows the user's small avatar in the view: the shipped picture for the system accounts
  // 10000 to 10099, else the download (the placeholder until it arrives); an empty id does nothing.
  void getHeadImageSmall(const QVariant& userId, QObject* imageView);
  void getHeadImageLarge(const QVariant& userId, QObject* imageView);
  // Forgets both avatars of the user in the image cache, so that the next load fetches them.
  void delHeadImage(const QVariant& userId);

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
  void startSession();
  // A request for path with the token added (when one is known).
  std::shared_ptr<VQConnection> tokenTask(const QString& path, const QString& query, QObject* toView);
  std::shared_ptr<VQConnection> send(const std::shared_ptr<VQConnection>& task);
  // The four friend actions send the other user's id as "toUserId".
  std::shared_ptr<VQConnection> friendAction(const QString& path, const QString& userId, QObject* toView);
  std::shared_ptr<VQConnection> take(VQConnection* task);
  void watchReceiver(QObject* toView);
  void forget(VQConnection* task);
  void secretArrived();

  std::vector<std::shared_ptr<VQConnection>> arrayConnections_;
  QSet<const QObject*> watched_;
  VQUserPtr myself_;
  QString access_token_;
  struct SavedSessionWaiter {
    QPointer<QObject> context;
    bool hadContext;
    std::function<void()> done;
  };
  std::vector<SavedSessionWaiter> savedSessionWaiters_;
  quint64 savedSessionGeneration_ = 0;
  int secretsPending_ = 0;
  bool isLogin_ = false;
  double lastOfflineTime_ = 0;
  double latitude_ = 0;
  double longitude_ = 0;
};
