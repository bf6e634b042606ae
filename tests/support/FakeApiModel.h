#pragma once
// The state behind the fake API: users (with the MD5 digests of telephone and password that
// "user/login" compares), profiles and privacy settings, follow/friend relations and blacklists,
// rooms with members, and the files and avatars it serves back. Tests seed it directly and read it
// back to check what a request changed; FakeApiServer turns requests into calls of answer().
//
// Answers it gives that the service's contract leaves open:
// - a request without a known "access_token" (every path but "config" and "user/login") fails with
//   code kBadToken; a wrong telephone or password with kBadLogin; a missing or unknown user, room or
//   member with kNotFound;
// - "friends/attention/add" gives "type" 2 when the other user needs no verification
//   ("friendsVerify" 0) or 4 when they already follow us, and both become friends (status 2);
//   otherwise "type" 1 and our side becomes a follow (status 1);
// - "room/list" lists the public rooms ("isLook" 0) and the caller's own; "room/list/his" only the
//   caller's.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

struct FakeApiRequest;

struct FakeUser {
  FakeUser() = default;
  FakeUser(qint64 id, QString phone, QString signInPassword, QString nick)
      : userId(id), telephone(std::move(phone)), password(std::move(signInPassword)), nickname(std::move(nick)) {}

  qint64 userId = 0;
  QString telephone;  // as typed, for example "13800000001"; the model keeps its digest for sign-in
  QString areaCode = QStringLiteral("86");
  QString password;   // as typed; the model keeps its digest for sign-in
  QString nickname;
  QJsonObject profile;  // further members of the user's answers: "sex", "birthday", "description", ...
  int friendsVerify = 0;
  int allowAtt = 1;
  int allowGreet = 1;
  bool online = false;  // "onlinestate" of "user/get"
  qint64 offlineTime = 0;  // "login"."offlineTime" of the sign-in answer
};

// What one user holds about another (from -> to).
struct FakeRelation {
  int status = 0;  // 0 none, 1 follow or request out, 2 friends
  bool blacklist = false;
  QString remarkName;  // null: not set
  qint64 createTime = 0;
};

struct FakeMember {
  qint64 userId = 0;
  QString nickname;
  int role = 3;  // 1 owner, 2 admin, 3 member
  qint64 talkTime = 0;
  qint64 createTime = 0;
};

struct FakeRoom {
  QString id;   // the server's room id; addRoom() makes one when empty
  QString jid;  // the room's local part at the MUC domain (32 hex)
  QString name;
  QString desc;
  QString subject;
  QString notice;
  qint64 ownerId = 0;
  int showRead = 0;
  int isLook = 0;  // 0 public
  qint64 createTime = 0;
  QList<FakeMember> members;
};

struct FakeStoredFile {
  QByteArray data;
  QString contentType;
};

// The envelope the model answers with.
struct FakeApiAnswer {
  bool known = true;  // false: no such path (the server answers 404)
  int code = 1;
  QString message;
  QJsonValue data = QJsonValue::Undefined;  // Undefined: no "data" member
};

class FakeApiModel {
 public:
  static constexpr int kBadToken = 1030101;
  static constexpr int kBadLogin = 1040101;
  static constexpr int kNotFound = 1010101;

  static QString md5Hex(const QString& text);

  // Users.
  void addUser(const FakeUser& user);
  FakeUser* user(qint64 userId);
  QList<qint64> userIds() const;
  QString issueToken(qint64 userId);  // a valid "access_token" for the user, as a sign-in gives
  qint64 userOfToken(const QString& token) const;  // 0 when unknown

  // Relations, as seen from `from`.
  FakeRelation relation(qint64 from, qint64 to) const;
  void setRelation(qint64 from, qint64 to, const FakeRelation& relation);
  void makeFriends(qint64 a, qint64 b);  // status 2 both ways

  // Rooms.
  QString addRoom(FakeRoom room);  // returns its id
  FakeRoom* room(const QString& roomId);
  FakeRoom* roomByJid(const QString& jid);
  QList<QString> roomIds() const;
  void addMember(const QString& roomId, qint64 userId, int role = 3);

  // Media served under the fake's media address.
  void setAvatar(qint64 userId, const QByteArray& jpeg);  // both the small and the large one
  QString storeFile(const QString& fileName, const QByteArray& data, const QString& contentType);  // its path
  const FakeStoredFile* media(const QString& path) const;

  // The "config" data: the server puts its own addresses in; tests add or change any key.
  QJsonObject& config() { return config_; }
  void setMediaUrl(const QString& url) { mediaUrl_ = url; }  // the base of the addresses it hands out

  // Answers an API path ("user/login") or an upload path ("upload/UploadServlet").
  FakeApiAnswer answer(const FakeApiRequest& request);

 private:
  FakeApiAnswer answerApi(const QString& path, const FakeApiRequest& request, qint64 caller);
  FakeApiAnswer answerUpload(const QString& path, const FakeApiRequest& request);
  FakeApiAnswer login(const FakeApiRequest& request);
  FakeApiAnswer addAttention(qint64 caller, qint64 target);
  QJsonObject userJson(const FakeUser& user, qint64 viewer) const;
  QJsonObject roomJson(const FakeRoom& room, bool withMembers) const;
  FakeMember* member(FakeRoom* room, qint64 userId);

  QMap<qint64, FakeUser> users_;
  QHash<qint64, QPair<QString, QString>> digests_;  // user id -> md5 hex of telephone and of password
  QHash<QString, qint64> tokens_;
  QMap<QPair<qint64, qint64>, FakeRelation> relations_;
  QMap<QString, FakeRoom> rooms_;
  QHash<QString, FakeStoredFile> media_;
  QJsonObject config_;
  QString mediaUrl_;
  int fileCounter_ = 0;
  int roomCounter_ = 0;
};
