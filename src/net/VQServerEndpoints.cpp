// The API endpoints of VQServer: one method per call, with its path, query and fields.

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include "VQApiPaths.h"
#include "VQNumber.h"
#include "VQServer.h"
#include "roomData.h"
#include "searchData.h"

namespace {
// The format must hold exactly two %d, and the arguments must follow its order, which differs
// between callers: listAttention puts the page first, the others the page size.
// "?pageSize=%d&pageIndex=%d" with 12 and 3 gives "?pageSize=12&pageIndex=3".
QString pageQuery(const char* format, int first, int second) { return QString::asprintf(format, first, second); }

// Turns an unset value into an invalid QVariant, which leaves its form field out, while a set 0 is
// still passed on as 0.
QVariant optionalValue(const std::optional<int>& value) { return value ? QVariant(*value) : QVariant(); }
}  // namespace

// Common start of the endpoints that carry the token. The token is read when the request is made,
// so one that arrives later does not reach it. The path must not be empty: addTask then returns
// null, and the endpoints use the result unchecked.
std::shared_ptr<VQConnection> VQServer::tokenTask(const QString& path, const QString& query, QObject* toView) {
  auto task = addTask(path, query, toView);
  if (!access_token_.isEmpty()) task->setPostValue(access_token_, QStringLiteral("access_token"));
  return task;
}

// The last step of an endpoint, after its fields have been added. It returns the same request, so
// the caller can attach a continuation to it.
std::shared_ptr<VQConnection> VQServer::send(const std::shared_ptr<VQConnection>& task) {
  task->go();
  return task;
}

std::shared_ptr<VQConnection> VQServer::getSetting(QObject* toView) {
  return send(addTask(VQApiPaths::kConfig, QString(), toView));
}

std::shared_ptr<VQConnection> VQServer::getUser(const QString& userId, QObject* toView) {
  // Stops a null id only; an empty text that is not null passes.
  if (userId.isNull()) return nullptr;
  auto task = tokenTask(VQApiPaths::kUserGet, QString(), toView);
  task->setPostValue(userId, QStringLiteral("userId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::updateUser(const VQUserObject& user, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kUserUpdate, QString(), toView);
  task->setPostValue(user.userType, QStringLiteral("userType"));
  task->setPostValue(user.userNickname, QStringLiteral("nickname"));
  task->setPostValue(user.userDescription, QStringLiteral("description"));
  // An unset birthday goes out as 0, so the service cannot tell it from a stored 0. The optional
  // fields below are left out instead when unset.
  task->setPostValue(VQNumber::toInt64(user.birthday.value_or(0)), QStringLiteral("birthday"));
  task->setPostValue(optionalValue(user.sex), QStringLiteral("sex"));
  task->setPostValue(optionalValue(user.countryId), QStringLiteral("countryId"));
  task->setPostValue(optionalValue(user.provinceId), QStringLiteral("provinceId"));
  task->setPostValue(optionalValue(user.cityId), QStringLiteral("cityId"));
  task->setPostValue(optionalValue(user.areaId), QStringLiteral("areaId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::getFriendSettings(const QString& userId, QObject* toView) {
  // There is no null check here, unlike in getUser, so this call makes a request whatever the id.
  auto task = tokenTask(VQApiPaths::kUserSettings, QString(), toView);
  task->setPostValue(userId, QStringLiteral("userId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::changeFriendSetting(const QVariant& friendsVerify, const QVariant& allowAtt,
                                                            const QVariant& allowGreet, QObject* toView) {
  // To change a single setting, a caller passes invalid values for the other two; then just that
  // field goes out beside the token.
  auto task = tokenTask(VQApiPaths::kUserSettingsUpdate, QString(), toView);
  task->setPostValue(friendsVerify, QStringLiteral("friendsVerify"));
  task->setPostValue(allowAtt, QStringLiteral("allowAtt"));
  task->setPostValue(allowGreet, QStringLiteral("allowGreet"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::listAttention(int page, const QString& userId, QObject* toView) {
  // Paging travels in the query, while the user id goes as a form field.
  auto task = tokenTask(VQApiPaths::kFriendsAttentionList, pageQuery("?pageIndex=%d&pageSize=%d", page, kPageSize),
                        toView);
  task->setPostValue(userId, QStringLiteral("userId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::friendAction(const QString& path, const QString& userId, QObject* toView) {
  // Tested before the request is made, so a refused call does not trigger the receiver's start
  // callback either. The four actions below pass this null on to their callers.
  if (userId.isNull()) return nullptr;
  auto task = tokenTask(path, QString(), toView);
  task->setPostValue(userId, QStringLiteral("toUserId"));
  return send(task);
}

// This action and the three after it share friendAction and differ only in the path, so a change
// to the guard or the field belongs there.
std::shared_ptr<VQConnection> VQServer::addAttention(const QString& userId, QObject* toView) {
  return friendAction(VQApiPaths::kFriendsAttentionAdd, userId, toView);
}
std::shared_ptr<VQConnection> VQServer::delFriend(const QString& userId, QObject* toView) {
  return friendAction(VQApiPaths::kFriendsDelete, userId, toView);
}
std::shared_ptr<VQConnection> VQServer::addBlacklist(const QString& userId, QObject* toView) {
  return friendAction(VQApiPaths::kFriendsBlacklistAdd, userId, toView);
}
std::shared_ptr<VQConnection> VQServer::delBlacklist(const QString& userId, QObject* toView) {
  return friendAction(VQApiPaths::kFriendsBlacklistDelete, userId, toView);
}

std::shared_ptr<VQConnection> VQServer::nearbyUser(const searchData* criteria, bool nearOnly, double lat, double lng,
                                                   int page, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kNearbyUser, pageQuery("?pageSize=%d&pageIndex=%d", kPageSize, page), toView);
  // Without criteria no filter field is added, and the search is narrowed by the page and, with
  // nearOnly, the position.
  if (criteria) {
    task->setPostValue(criteria->name, QStringLiteral("nickname"));
    task->setPostValue(criteria->minAge, QStringLiteral("minAge"));
    task->setPostValue(criteria->maxAge, QStringLiteral("maxAge"));
    // A sex of -1 means no filter and leaves the field out; 0 is a value of its own and is sent.
    // The two ages above go out whatever they hold.
    if (criteria->sex != -1) task->setPostValue(criteria->sex, QStringLiteral("sex"));
  }
  if (nearOnly) {
    // Both values must differ from 0, and the pair is replaced as a whole: latitude 22.5 with
    // longitude 0 sends the client's own two values, never a mix of given and own.
    const bool given = lat != 0 && lng != 0;
    task->setPostValue(given ? lng : longitude_, QStringLiteral("longitude"));
    task->setPostValue(given ? lat : latitude_, QStringLiteral("latitude"));
  }
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::listRoom(int page, QObject* toView) {
  return send(tokenTask(VQApiPaths::kRoomList, pageQuery("?pageSize=%d&pageIndex=%d", kPageSize, page), toView));
}

std::shared_ptr<VQConnection> VQServer::listHisRoom(int page, int pageSize, QObject* toView) {
  // The page size comes from the caller here; kPageSize is not used.
  auto task = tokenTask(VQApiPaths::kRoomListHis, pageQuery("?pageSize=%d&pageIndex=%d", pageSize, page), toView);
  // The same type goes with each of these requests; callers have no way to choose another.
  task->setPostValue(0, QStringLiteral("type"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::getRoom(const QString& roomId, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomGet, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::addRoom(const roomData& room, bool isPublic, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomAdd, QString(), toView);
  // A new room is identified by its roomJid, which must be filled in before the call; the methods
  // for existing rooms below use roomId.
  task->setPostValue(room.roomJid, QStringLiteral("jid"));
  task->setPostValue(room.name, QStringLiteral("name"));
  task->setPostValue(room.desc, QStringLiteral("desc"));
  // The flag is inverted on the wire: a public room sends 0, any other room 1.
  task->setPostValue(isPublic ? 0 : 1, QStringLiteral("isLook"));
  task->setPostValue(room.showRead ? 1 : 0, QStringLiteral("showRead"));
  task->setPostValue(room.countryId, QStringLiteral("countryId"));
  task->setPostValue(room.provinceId, QStringLiteral("provinceId"));
  task->setPostValue(room.cityId, QStringLiteral("cityId"));
  task->setPostValue(room.areaId, QStringLiteral("areaId"));
  // The position is the room's own; there is no fallback to the client's position as in
  // nearbyUser.
  task->setPostValue(room.longitude, QStringLiteral("longitude"));
  task->setPostValue(room.latitude, QStringLiteral("latitude"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::updateRoom(const roomData& room, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomUpdate, QString(), toView);
  task->setPostValue(room.roomId, QStringLiteral("roomId"));
  // The field is "roomName" here but "name" in addRoom. Other changes made to the room object are
  // not sent.
  task->setPostValue(room.name, QStringLiteral("roomName"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::updateRoomNotify(const roomData& room, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomUpdate, QString(), toView);
  task->setPostValue(room.roomId, QStringLiteral("roomId"));
  // Uses the same path as updateRoom; the field beside the id, "notice" here and "roomName" there,
  // is what sets the two requests apart.
  task->setPostValue(room.note, QStringLiteral("notice"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::delRoom(const QString& roomId, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomDelete, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::addRoomMember(const QString& roomId, const QString& userId,
                                                      const QString& nickName, QObject* toView) {
  // The list form below uses the same path. This one names a single user in "userId" and
  // "nickname", that one puts its users into "text".
  auto task = tokenTask(VQApiPaths::kRoomMemberUpdate, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  task->setPostValue(userId, QStringLiteral("userId"));
  task->setPostValue(nickName, QStringLiteral("nickname"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::addRoomMember(const QString& roomId, const QStringList& userArray,
                                                      QObject* toView) {
  // Tested before the request is made, so an empty list causes no start callback, and callers must
  // be ready for a null result.
  if (userArray.isEmpty()) return nullptr;
  auto task = tokenTask(VQApiPaths::kRoomMemberUpdate, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  // The whole list travels as one compact JSON text in a single field: 10001 and 10002 become
  // ["10001","10002"], with the ids as strings.
  task->setPostValue(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(userArray)).toJson(QJsonDocument::Compact)),
                     QStringLiteral("text"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::delRoomMember(const QString& roomId, qint64 userId, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomMemberDelete, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  // The id is passed as a number here, while addRoomMember takes it as text.
  task->setPostValue(userId, QStringLiteral("userId"));
  return send(task);
}

// Sends the same two fields as delRoomMember, so the path alone decides what happens to the
// member.
std::shared_ptr<VQConnection> VQServer::getRoomMember(const QString& roomId, qint64 userId, QObject* toView) {
  auto task = tokenTask(VQApiPaths::kRoomMemberGet, QString(), toView);
  task->setPostValue(roomId, QStringLiteral("roomId"));
  task->setPostValue(userId, QStringLiteral("userId"));
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::uploadFile(const QString& path, const QString& key, QObject* toView) {
  if (path.isNull()) return nullptr;
  // Made with addTask and not tokenTask, so no token goes along.
  auto task = addTask(kUploadServlet, QString(), toView);
  // The sender is the signed-in user, so myself_ must not be null here.
  task->setPostValue(myself_->userId, QStringLiteral("userId"));
  // The type describes the file part, so it is set only when setFile accepted the file.
  if (task->setFile(path, key)) task->setMimeType(getMIMETypeAtFilePath(path));
  // The name without its folder: "/tmp/a/clip.amr" gives "clip.amr". It stays with the request,
  // where the receiver can read it when the answer comes.
  task->setUserData(QFileInfo(path).fileName());
  return send(task);
}

std::shared_ptr<VQConnection> VQServer::uploadHeadImage(const QString& userId, const QImage& image, QObject* toView) {
  auto task = addTask(kUploadAvatarServlet, QString(), toView);
  // The id comes from the caller, not from myself_ as in uploadFile.
  task->setPostValue(userId, QStringLiteral("userId"));
  // At the picture's size in points: a double-resolution picture is sent at half its pixels.
  QImage points = image;
  const qreal ratio = image.devicePixelRatio();
  // With a ratio of 3, an image of 300 by 150 pixels is sent as 100 by 50. Images with a ratio of
  // 1 or less, and null images, skip the scaling.
  if (ratio > 1.0 && !image.isNull())
    points = image.scaled(image.size() / ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray jpeg;
  // The buffer writes straight into jpeg, which is declared first so that it outlives the buffer.
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  // JPEG has no alpha channel, so transparency in the picture is lost.
  points.save(&buffer, "JPEG", 85);
  task->setData(jpeg, QStringLiteral("file.jpg"));
  return send(task);
}
